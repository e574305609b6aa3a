// Screenshots of the details popover and the supplementary dialog in both themes and three
// widths, for looking at.
import { test } from "../support/fixtures.ts";
import { addSessionWithFiles, expect, openDetails, openSession, pdfFile } from "./support.ts";

// Its screenshots are for looking at: backdrops are drawn as users see them.
test.use({ plainBackdrops: false });

const WORDS = [
  { text: "Hello", start: 0, end: 0.5, speaker_id: "speaker_0" },
  { text: " ", start: 0.5, end: 0.5 },
  { text: "there", start: 0.6, end: 1, speaker_id: "speaker_1" },
];

for (const theme of ["light", "dark"] as const) {
  test(`the details popover and the supplementary dialog in the ${theme} theme`, async ({ page, openApp, fakeService }, testInfo) => {
    test.slow();
    addSessionWithFiles(fakeService, { id: "screens-files", title: "Optics: Refraction and Snell's Law", durationMs: 3_725_000, words: WORDS }, [
      pdfFile("s-1", "Week 3 slides.pdf", 1_572_864),
      { id: "s-2", title: "Reading list with a rather long file name.docx", mimeType: "application/vnd.openxmlformats-officedocument.wordprocessingml.document", fileSize: 48_000 },
      { id: "s-3", title: "Ray diagram.png", mimeType: "image/png", fileSize: 310_000 },
    ]);
    await page.emulateMedia({ colorScheme: theme });
    for (const width of [1280, 800, 400]) {
      await page.setViewportSize({ width, height: 800 });
      await openSession(page, fakeService, openApp, "screens-files");
      const popover = await openDetails(page);
      await expect(popover.getByTestId("supplementary-file")).toHaveCount(3);
      await page.waitForTimeout(300);
      await page.screenshot({ path: testInfo.outputPath(`details-${theme}-${width}.png`) });
      await popover.getByRole("button", { name: "Upload" }).click();
      const dialog = page.getByRole("dialog", { name: "Supplementary Materials" });
      await expect(dialog).toBeVisible();
      await page.waitForTimeout(300);
      await page.screenshot({ path: testInfo.outputPath(`supplementary-${theme}-${width}.png`) });
      await page.keyboard.press("Escape");
    }
  });
}
