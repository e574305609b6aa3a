// The session details popover: the rows, the supplementary files with their badges and sizes,
// delete and download, and what read-only viewers may do.
import { test } from "../support/fixtures.ts";
import { addSessionWithFiles, expect, liveUploads, openDetails, openSession, pdfFile, signInToHost, viewerShown } from "./support.ts";

const SPEAKER_WORDS = [
  { text: "Hello", start: 0, end: 0.5, speaker_id: "speaker_0" },
  { text: " ", start: 0.5, end: 0.5 },
  { text: "there", start: 0.6, end: 1, speaker_id: "speaker_1" },
];

test("rows follow the duration, dates and speakers; files show badge, size and time", async ({ page, openApp, fakeService }) => {
  addSessionWithFiles(fakeService, { id: "details-long", title: "Long lecture", durationMs: 7_384_000, words: SPEAKER_WORDS }, [
    pdfFile("f-pdf", "Slides.pdf", 1_572_864),
    { id: "f-doc", title: "Handout", mimeType: "application/msword", fileSize: null },
    { id: "f-sheet", title: null, mimeType: "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet", fileSize: 1536 },
  ]);
  await openSession(page, fakeService, openApp, "details-long");
  const trigger = page.getByRole("button", { name: "Show session details" });
  await expect(trigger).toHaveAttribute("data-tour", "session-details");
  const popover = await openDetails(page);
  const rows = popover.locator("dl > div");
  await expect(rows.locator("dt")).toHaveText(["Session type", "Last modified", "Created", "Duration", "Speakers"]);
  await expect(rows.locator("dd").nth(0)).toHaveText("Recording");
  await expect(rows.locator("dd").nth(3)).toHaveText("2h 3m");
  await expect(rows.locator("dd").nth(4)).toHaveText("2 identified");
  await expect(popover.getByRole("heading", { name: "Supplementary Materials (3/5)" })).toBeVisible();
  const files = popover.getByTestId("supplementary-file");
  await expect(files).toHaveCount(3);
  await expect(files.nth(0)).toContainText("PDF");
  await expect(files.nth(0)).toContainText("Slides.pdf");
  await expect(files.nth(0)).toContainText(/1\.5 MB · \S/);
  await expect(files.nth(1)).toContainText("DOC");
  await expect(files.nth(1)).toContainText("0 B");
  await expect(files.nth(2)).toContainText("XLS");
  await expect(files.nth(2)).toContainText("Untitled");
  await expect(files.nth(2)).toContainText("1.5 KB");

  // Close by its button; focus goes back to the trigger.
  await popover.getByRole("button", { name: "Close" }).click();
  await expect(popover).toBeHidden();
  await expect(trigger).toBeFocused();
});

test.describe("rows left out", () => {
  for (const [durationMs, shown] of [
    [61_000, "1m 1s"],
    [0, null],
  ] as const) {
    test(`a duration of ${durationMs} ms`, async ({ page, openApp, fakeService }) => {
      addSessionWithFiles(fakeService, { id: "details-short", durationMs, words: [{ text: "plain", start: 0, end: 1 }] }, []);
      await openSession(page, fakeService, openApp, "details-short");
      const popover = await openDetails(page);
      const labels = popover.locator("dt");
      // Words without speaker ids give no speakers row.
      await expect(labels).toHaveText(shown ? ["Session type", "Last modified", "Created", "Duration"] : ["Session type", "Last modified", "Created"]);
      if (shown) await expect(popover.locator("dd").nth(3)).toHaveText(shown);
      await expect(popover.getByRole("heading", { name: "Supplementary Materials (0/5)" })).toBeVisible();
    });
  }
});

test("deleting a file reloads the session; a failed delete says so and keeps the file", async ({ page, openApp, fakeService }) => {
  addSessionWithFiles(fakeService, { id: "details-delete" }, [pdfFile("f-1"), pdfFile("f-2")]);
  await openSession(page, fakeService, openApp, "details-delete");
  const popover = await openDetails(page);
  fakeService.addFault({ method: "DELETE", path: "/self/uploads/f-2", status: 500, times: 1 });
  await popover.getByRole("button", { name: "Delete f-2.pdf" }).click();
  await expect(page.getByText("Could not delete file")).toBeVisible();
  await expect(popover.getByTestId("supplementary-file")).toHaveCount(2);

  await popover.getByRole("button", { name: "Delete f-1.pdf" }).click();
  await expect(page.getByText("File deleted")).toBeVisible();
  await expect(popover.getByRole("heading", { name: "Supplementary Materials (1/5)" })).toBeVisible();
  await expect(popover.getByTestId("supplementary-file")).toHaveText([/f-2\.pdf/]);
  expect(liveUploads(fakeService, "details-delete").map((upload) => upload.id)).toEqual(["details-delete-upload", "f-2"]);
});

test("someone else's shared session: files can be downloaded, not added or deleted", async ({ page, openApp, fakeService }) => {
  addSessionWithFiles(fakeService, { id: "details-shared", userId: "user-notetaker", isShared: true }, [pdfFile("f-shared", "Reading.pdf")]);
  await openSession(page, fakeService, openApp, "details-shared");
  await expect(page.getByText("View only")).toBeVisible();
  const popover = await openDetails(page);
  await expect(popover.getByRole("button", { name: "Download Reading.pdf" })).toBeVisible();
  await expect(popover.getByRole("button", { name: "Upload" })).toHaveCount(0);
  await expect(popover.getByRole("button", { name: /^Delete/ })).toHaveCount(0);
  // The stored file lies on another origin, so the browser opens it in a new tab; the page stays.
  const opened = page.context().waitForEvent("page");
  await popover.getByRole("button", { name: "Download Reading.pdf" }).click();
  const tab = await opened;
  await tab.waitForLoadState();
  expect(decodeURIComponent(new URL(tab.url()).pathname)).toContain("uploads/f-shared");
  await tab.close();
  await expect(page.getByRole("heading", { level: 1, name: "Tone lecture" })).toBeVisible();
});

test.describe("in the desktop host", () => {
  test.use({ desktopHost: true });

  test("a download goes through the save dialog into Downloads; a refused place gets its own toast", async ({ page, openApp, fakeService, host }) => {
    addSessionWithFiles(fakeService, { id: "details-desktop" }, [pdfFile("f-desk", "Week 3: notes.pdf")]);
    signInToHost(host!, fakeService);
    await openApp("/session/details-desktop");
    await viewerShown(page);
    const popover = await openDetails(page);
    const saves = host!.files;
    saves.answerSaveDialogWith(saves.pathIn("Downloads/Week 3- notes.pdf"));
    await popover.getByRole("button", { name: "Download Week 3: notes.pdf" }).click();
    await expect.poll(() => saves.dialogCalls.length).toBe(1);
    expect(saves.dialogCalls[0]).toEqual({ defaultPath: "Week 3- notes.pdf", filters: [{ name: "PDF", extensions: ["pdf"] }] });
    await expect.poll(() => saves.read("Downloads/Week 3- notes.pdf")?.toString()).toBe("contents of f-desk");

    saves.answerSaveDialogWith("/tmp/outside.pdf");
    await popover.getByRole("button", { name: "Download Week 3: notes.pdf" }).click();
    await expect(page.getByText("Couldn't save there — try Downloads, Documents, or Desktop.")).toBeVisible();

    // No address from the service: the generic toast.
    fakeService.addFault({ method: "GET", path: "/self/uploads/f-desk/get-presigned-url", status: 500, times: 1 });
    await popover.getByRole("button", { name: "Download Week 3: notes.pdf" }).click();
    await expect(page.getByText("Could not download file")).toBeVisible();
  });
});
