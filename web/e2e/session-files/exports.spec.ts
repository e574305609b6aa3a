// Exports in the desktop host: the save dialog's name and filter, the bytes that land in the
// fake home, the refused places, cancelling, one export at a time, and the files read back.
import JSZip from "jszip";
import mammoth from "mammoth";
import { getDocument } from "pdfjs-dist/legacy/build/pdf.mjs";
import type { Page } from "@playwright/test";
import { test } from "../support/fixtures.ts";
import { addSessionWithFiles, expect, signInToHost, viewerShown } from "./support.ts";

test.use({ desktopHost: true });

const WORDS = [
  { text: "Light", start: 0, end: 0.5, speaker_id: "s_4" },
  { text: " ", start: 0.5, end: 0.5 },
  { text: "bends.", start: 0.6, end: 1, speaker_id: "s_4" },
  { text: " ", start: 1, end: 1 },
  { text: "Yes.", start: 1.2, end: 1.6, speaker_id: "s_5" },
];

async function openWithNotes(page: Page, openApp: (path: string) => Promise<void>, text: string | null) {
  await openApp("/session/exports");
  await viewerShown(page);
  const editor = page.locator(".vt-tile-body[data-panel='notes'] .tiptap");
  // The session and its editor load with the app's first chunks, which may take a while on a busy machine.
  await expect(editor).toBeVisible({ timeout: 60_000 });
  if (text !== null) {
    await editor.click();
    await page.keyboard.type(text);
    await expect(editor).toContainText(text);
  }
}

async function exportNotes(page: Page, kind: "PDF" | "DOCX") {
  await page.getByRole("button", { name: "Download notes" }).click();
  await page.getByRole("menuitem", { name: `Download as ${kind}` }).click();
}

test.beforeEach(({ fakeService, host }) => {
  addSessionWithFiles(fakeService, { id: "exports", title: "Week 3: Q&A?", words: WORDS }, []);
  signInToHost(host!, fakeService);
});

test("notes as DOCX: the clean name with one filter, exactly the bytes in Documents, readable by a DOCX reader", async ({ page, openApp, host }) => {
  await openWithNotes(page, openApp, "Snell law relates the angles");
  const saves = host!.files;
  saves.answerSaveDialogWith(saves.pathIn("Documents/week3.docx"));
  await exportNotes(page, "DOCX");
  await expect.poll(() => saves.read("Documents/week3.docx")?.length ?? 0).toBeGreaterThan(0);
  expect(saves.dialogCalls).toEqual([{ defaultPath: "Week 3- Q&A- - Notes.docx", filters: [{ name: "DOCX", extensions: ["docx"] }] }]);
  const bytes = saves.read("Documents/week3.docx")!;
  // The write carried exactly the bytes the page built.
  const sent = Buffer.from(host!.callsOf("plugin:fs|write_file")[0]!.args.data as string, "base64");
  expect(bytes.equals(sent)).toBe(true);
  const zip = await JSZip.loadAsync(bytes);
  expect(zip.file("word/document.xml")).not.toBeNull();
  expect((await mammoth.extractRawText({ buffer: bytes })).value.trim()).toBe("Snell law relates the angles");
});

test("notes as PDF titled with its name; the transcript as exact text", async ({ page, openApp, host }) => {
  await openWithNotes(page, openApp, "Refraction");
  const saves = host!.files;
  saves.answerSaveDialogWith(saves.pathIn("Desktop/notes.pdf"));
  await exportNotes(page, "PDF");
  // The PDF libraries load at the first PDF export, a few seconds on a busy machine.
  await expect.poll(() => saves.read("Desktop/notes.pdf")?.length ?? 0, { timeout: 60_000 }).toBeGreaterThan(0);
  expect(saves.dialogCalls[0]).toEqual({ defaultPath: "Week 3- Q&A-.pdf", filters: [{ name: "PDF", extensions: ["pdf"] }] });
  const pdf = await getDocument({ data: new Uint8Array(saves.read("Desktop/notes.pdf")!), isEvalSupported: false }).promise;
  expect(((await pdf.getMetadata()).info as { Title?: string }).Title).toBe("Week 3: Q&A?");
  const text = (await (await pdf.getPage(1)).getTextContent()).items.map((item) => ("str" in item ? item.str : "")).join("");
  expect(text).toBe("Refraction");
  await pdf.destroy();

  saves.answerSaveDialogWith(saves.pathIn("Downloads/transcript.txt"));
  await page.getByRole("button", { name: "Transcript options" }).click();
  await page.getByRole("button", { name: "Download as TXT" }).click();
  await expect.poll(() => saves.read("Downloads/transcript.txt")?.toString() ?? null).toBe("Week 3: Q&A?\n============\n\n\n[Speaker 5]\nLight bends. \n[Speaker 6]\nYes.");
  expect(saves.dialogCalls[1]).toEqual({ defaultPath: "Week 3- Q&A-.txt", filters: [{ name: "TXT", extensions: ["txt"] }] });
});

test("a place outside the three folders gets the save-location toast; a cancel does nothing; empty notes are refused", async ({ page, openApp, host }) => {
  await openWithNotes(page, openApp, null);
  await exportNotes(page, "PDF");
  await expect(page.getByText("No notes to export")).toBeVisible();
  expect(host!.files.dialogCalls).toEqual([]);

  await page.locator(".vt-tile-body[data-panel='notes'] .tiptap").click();
  await page.keyboard.type("Some notes");
  host!.files.answerSaveDialogWith("/tmp/vt-outside.docx");
  await exportNotes(page, "DOCX");
  await expect(page.getByText("Couldn't save there — try Downloads, Documents, or Desktop.")).toBeVisible();
  expect(host!.callsOf("plugin:fs|write_file")[0]!.outcome).toBe("error");

  host!.files.answerSaveDialogWith(null);
  await exportNotes(page, "DOCX");
  await expect.poll(() => host!.files.dialogCalls.length).toBe(2);
  await expect(page.getByRole("button", { name: "Download notes" })).toBeEnabled();
  expect(host!.callsOf("plugin:fs|write_file")).toHaveLength(1);
});

test("while one export runs the others wait, with Exporting… on its button and in the live region", async ({ page, openApp, host }) => {
  await openWithNotes(page, openApp, "Held");
  let answer: (path: string | null) => void = () => {};
  host!.handle("plugin:dialog|save", () => new Promise((resolve) => (answer = resolve)));
  await exportNotes(page, "DOCX");
  await expect(page.getByRole("button", { name: "Exporting…" })).toBeDisabled();
  await expect(page.getByTestId("export-announcement")).toHaveText("Exporting…");
  await page.getByRole("button", { name: "Transcript options" }).click();
  await expect(page.getByRole("button", { name: "Download as TXT" })).toBeDisabled();
  await page.keyboard.press("Escape");
  answer(null);
  await expect(page.getByRole("button", { name: "Download notes" })).toBeEnabled();
  await expect(page.getByTestId("export-announcement")).toHaveText("");
});
