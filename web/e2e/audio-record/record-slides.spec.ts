// The slides panel of the audio recording page: the size warning of a large file (and none for one
// just under the line), a presentation added by keyboard under a typed name, converted on the
// service and shown, then saved with the recording as its supplementary file.
import type { Locator } from "@playwright/test";
import { FAKE_MEDIA_LAUNCH } from "../captioning/captioning-fixtures.ts";
import { expect } from "../shell/support.ts";
import { test } from "../support/fixtures.ts";
import { DOCUMENT_LOAD_MS } from "../support/timeouts.ts";
import { startRecording } from "./support.ts";

test.use({ launchOptions: FAKE_MEDIA_LAUNCH });

const PPTX = "application/vnd.openxmlformats-officedocument.presentationml.presentation";
const MIB = 1024 * 1024;

const conversions = async (origin: string) => (await fetch(`${origin}/__control/slides/conversions`)).json();

/** Picks a file of `size` zero bytes made in the page, so tens of megabytes never cross the wire. */
const pickMadeFile = (input: Locator, name: string, size: number) =>
  input.evaluate(
    (element: HTMLInputElement, file) => {
      const transfer = new DataTransfer();
      transfer.items.add(new File([new Uint8Array(file.size)], file.name, { type: file.type }));
      element.files = transfer.files;
      element.dispatchEvent(new Event("change", { bubbles: true }));
    },
    { name, size, type: PPTX },
  );

test("slides: the size warning, a presentation added by keyboard, converted, shown and saved with the recording", async ({ page, openApp, fakeService }) => {
  test.slow(); // files of tens of megabytes made in the page, a PDF drawn and a recording saved, on a busy machine
  const toolbar = await startRecording(page, openApp, fakeService);

  await toolbar.getByRole("button", { name: "Show slides" }).click();
  const panel = page.locator("[data-slot='slides-panel']");
  await expect(panel).toContainText("No slides yet");
  await expect(panel).toContainText("Add a PDF or presentation to follow along while you record.");
  const input = page.getByTestId("slides-file-input");

  // 46 MiB is over the line (45 MiB, although the text speaks of 50MB); 44 MiB is not.
  await pickMadeFile(input, "Big deck.pptx", 46 * MIB);
  const big = page.getByRole("dialog", { name: "Add slides (46.0MB)" });
  await expect(big.getByRole("alert")).toHaveText("This file is 46.0MB - files over 50MB may be rejected.");
  await page.keyboard.press("Escape");
  await expect(big).toBeHidden();
  await pickMadeFile(input, "Smaller deck.pptx", 44 * MIB);
  const smaller = page.getByRole("dialog", { name: "Add slides (44.0MB)" });
  await expect(smaller.getByRole("textbox", { name: "Display name" })).toHaveValue("Smaller deck");
  await expect(smaller.getByRole("alert")).toHaveCount(0);
  await page.keyboard.press("Escape");
  await expect(smaller).toBeHidden();
  // Closed for good once the focus is back on the panel's toggle, where it was when the dialog opened.
  await expect(toolbar.getByRole("button", { name: "Hide slides" })).toBeFocused();
  expect(await conversions(fakeService.origin)).toEqual([]);

  // By keyboard from "Choose slides": a new name typed, Enter adds.
  const choose = panel.getByRole("button", { name: "Choose slides" });
  await choose.focus();
  // The system's own picker is not the page's: the file goes straight into the input.
  const deck = Buffer.from("a small deck of slides");
  await input.setInputFiles({ name: "Week 3.PPTX", mimeType: PPTX, buffer: deck });
  const naming = page.getByRole("dialog", { name: "Add slides (0.0MB)" });
  const name = naming.getByRole("textbox", { name: "Display name" });
  await expect(name).toBeFocused();
  await expect(name).toHaveValue("Week 3");
  await expect(naming).toContainText(".PPTX");
  await page.keyboard.press("ControlOrMeta+A");
  await page.keyboard.type("Lecture slides");
  await page.keyboard.press("Enter");
  await expect(naming).toBeHidden();
  await expect(panel).toContainText("Lecture slides.PPTX");
  await expect(panel.locator(".react-pdf__Page .textLayer")).toContainText(`Lecture slides.PPTX (${deck.length} bytes)`, { timeout: DOCUMENT_LOAD_MS });
  expect(await conversions(fakeService.origin)).toEqual([{ fileName: "Lecture slides.PPTX", contentType: "application/octet-stream", sizeBytes: deck.length }]);

  await page.getByRole("textbox", { name: "Session name" }).first().fill("Week 3 lecture");
  await toolbar.getByRole("button", { name: "Finish recording" }).click();
  await page.getByRole("dialog", { name: "Save recording" }).getByRole("button", { name: "Save" }).click();
  await expect(page.getByText("Recording saved successfully")).toBeVisible();
  const session = fakeService.state.sessions.find((item) => item.title === "Week 3 lecture")!;
  const slides = session.uploads.find((upload) => upload.type === "vt-supplementary")!;
  expect(slides).toMatchObject({ title: "Lecture slides.PPTX" });
  expect(fakeService.parts.stats(slides.id).assembled!.equals(deck)).toBe(true);
});
