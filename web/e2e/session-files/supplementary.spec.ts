// The supplementary dialog: files added by dropping or choosing, through the multipart engine
// into the part store, with the limit, the refused kinds, iPhone photos and part progress.
import { test } from "../support/fixtures.ts";
import { addSessionWithFiles, dropFiles, expect, liveUploads, openDetails, openSession, pdfFile } from "./support.ts";

async function openDialog(page: import("@playwright/test").Page) {
  const popover = await openDetails(page);
  await popover.getByRole("button", { name: "Upload" }).click();
  const dialog = page.getByRole("dialog", { name: "Supplementary Materials" });
  await expect(dialog).toBeVisible();
  return dialog;
}

const supplementaryTitles = (fakeService: Parameters<typeof liveUploads>[0], id: string) =>
  liveUploads(fakeService, id)
    .filter((upload) => upload.type === "vt-supplementary")
    .map((upload) => `${upload.title} ${upload.mimeType} ${upload.status}`);

test("with 4 files held, 3 dropped PDFs upload one, then the limit is reached", async ({ page, openApp, fakeService }) => {
  addSessionWithFiles(fakeService, { id: "supp-limit", title: "Optics" }, [pdfFile("h-1"), pdfFile("h-2"), pdfFile("h-3"), pdfFile("h-4")]);
  await openSession(page, fakeService, openApp, "supp-limit");
  const dialog = await openDialog(page);
  await expect(dialog.getByText("Optics")).toBeVisible();
  await expect(dialog.getByText("1 slot remaining")).toBeVisible();
  await dropFiles(dialog.getByTestId("supplementary-drop-zone"), ["a", "b", "c"].map((name) => ({ name: `${name}.pdf`, type: "application/pdf", content: 1000 })));
  await expect(page.getByText("'a.pdf' uploaded")).toBeVisible();
  await expect(page.getByText("Maximum of 5 supplementary files reached").first()).toBeVisible();
  await expect(dialog.getByRole("heading", { name: "Files (5/5)" })).toBeVisible();
  await expect(dialog.getByRole("button", { name: "Choose file" })).toHaveCount(0);
  await expect(dialog.getByRole("status")).toHaveText("Maximum of 5 supplementary files reached");
  expect(supplementaryTitles(fakeService, "supp-limit").slice(4)).toEqual(["a.pdf application/pdf upload-complete"]);
  expect(fakeService.parts.stats(liveUploads(fakeService, "supp-limit").at(-1)!.id).assembled?.length).toBe(1000);
});

test("a video dropped with a PDF is refused; the PDF is uploaded; a chosen HEIC that cannot be converted goes up as HEIC", async ({ page, openApp, fakeService }) => {
  addSessionWithFiles(fakeService, { id: "supp-kinds" }, []);
  await openSession(page, fakeService, openApp, "supp-kinds");
  const dialog = await openDialog(page);
  await dropFiles(dialog.getByTestId("supplementary-drop-zone"), [
    { name: "talk.mp4", type: "video/mp4", content: 10 },
    { name: "notes.pdf", type: "application/pdf", content: "%PDF-1.4" },
  ]);
  await expect(page.getByText("Audio and video files cannot be added as supplementary materials")).toBeVisible();
  await expect(page.getByText("'notes.pdf' uploaded")).toBeVisible();

  // Not a real HEIF container: the conversion fails and the photo is uploaded as it was chosen.
  await dialog.getByLabel("Select supplementary files").setInputFiles({ name: "IMG_0001.HEIC", mimeType: "image/heic", buffer: Buffer.from("not a heif file") });
  await expect(page.getByText("'IMG_0001.HEIC' uploaded")).toBeVisible();
  expect(supplementaryTitles(fakeService, "supp-kinds")).toEqual(["notes.pdf application/pdf upload-complete", "IMG_0001.HEIC image/heic upload-complete"]);
  await expect(dialog.getByTestId("supplementary-file")).toHaveCount(2);
  await expect(dialog.getByTestId("supplementary-file").nth(1)).toContainText("IMG");
});

test("a two-part file shows its part progress; a failed upload names the file", async ({ page, openApp, fakeService }) => {
  addSessionWithFiles(fakeService, { id: "supp-parts" }, []);
  await openSession(page, fakeService, openApp, "supp-parts");
  const dialog = await openDialog(page);
  fakeService.parts.addFault({ partNumber: 2, hold: true });
  const status = dialog.getByRole("status");
  await dropFiles(dialog.getByTestId("supplementary-drop-zone"), [{ name: "big.pdf", type: "application/pdf", content: 5_242_880 + 1000 }]);
  await fakeService.parts.arrived(2);
  await expect(status).toHaveText("Uploading part 1 of 2");
  await expect(dialog.getByRole("button", { name: "Choose file" })).toBeDisabled();
  fakeService.parts.release(2);
  await expect(page.getByText("'big.pdf' uploaded")).toBeVisible();
  await expect(status).toHaveText("Drag and drop files here");

  fakeService.addFault({ method: "POST", path: "/self/uploads", status: 500, times: 1 });
  await dialog.getByLabel("Select supplementary files").setInputFiles({ name: "broken.pdf", mimeType: "application/pdf", buffer: Buffer.from("x") });
  await expect(page.getByText("Failed to upload 'broken.pdf'")).toBeVisible();
  await expect(dialog.getByTestId("supplementary-file")).toHaveCount(1);
});

test("the dialog by keyboard: Choose file is reachable, Escape closes it", async ({ page, openApp, fakeService }) => {
  addSessionWithFiles(fakeService, { id: "supp-keys" }, [pdfFile("k-1", "Reading.pdf")]);
  await openSession(page, fakeService, openApp, "supp-keys");
  await page.getByRole("button", { name: "Show session details" }).focus();
  await page.keyboard.press("Enter");
  await page.getByRole("button", { name: "Upload" }).focus();
  await page.keyboard.press("Enter");
  const dialog = page.getByRole("dialog", { name: "Supplementary Materials" });
  await expect(dialog).toBeVisible();
  const reached: string[] = [];
  for (let i = 0; i < 4; i += 1) {
    await page.keyboard.press("Tab");
    reached.push(await page.evaluate(() => document.activeElement?.getAttribute("aria-label") ?? document.activeElement?.textContent ?? ""));
  }
  expect(reached).toEqual(expect.arrayContaining(["Choose file", "Download Reading.pdf", "Delete Reading.pdf", "Close"]));
  await page.keyboard.press("Escape");
  await expect(dialog).toBeHidden();
});
