// Screenshots of the session page in both themes and three widths, for looking at: the
// waveform, the floating bar and the speaker headers.
import { lectureWords } from "../../../testing/fake-service/features/demo-media.ts";
import { LECTURE_SECONDS } from "../../../testing/media/index.ts";
import { test } from "../support/fixtures.ts";
import { addMediaSession, expect, openSession, seekTo } from "./support.ts";

// Its screenshots are for looking at: backdrops are drawn as users see them.
test.use({ plainBackdrops: false });

for (const theme of ["light", "dark"] as const) {
  test(`the session page in the ${theme} theme`, async ({ page, openApp, fakeService }, testInfo) => {
    test.slow();
    addMediaSession(fakeService, { id: "screens", title: "Linear Algebra: Eigenvalues", file: "lecture.m4a", durationMs: LECTURE_SECONDS * 1000, words: lectureWords(LECTURE_SECONDS) });
    await page.emulateMedia({ colorScheme: theme });
    await page.addInitScript(() => {
      // One speaker with a colour of its own, the others in the default label style.
      const speakers = { screens: { speaker_1: { name: "Dr Ada Lovelace", colour: "var(--color-speaker-4)" } } };
      localStorage.setItem("vt-speakers", JSON.stringify({ state: { customisations: speakers }, version: 0 }));
    });
    for (const width of [1280, 800, 400]) {
      await page.setViewportSize({ width, height: 800 });
      await openSession(page, fakeService, openApp, "screens");
      await expect(page.locator(".transcript-tiptap .transcript-header").first()).toBeVisible();
      const waveform = page.getByRole("button", { name: "Waveform" });
      if (await waveform.isVisible()) {
        await waveform.click();
        await expect(page.getByRole("slider", { name: "Audio waveform, click to seek" })).toBeVisible();
        await expect.poll(() => page.evaluate(() => localStorage.getItem("vt-waveform-cache")?.includes('"screens"') ?? false), { timeout: 30_000 }).toBe(true);
        const slider = page.getByRole("slider", { name: "Audio waveform, click to seek" });
        const box = (await slider.boundingBox())!;
        await page.mouse.click(box.x + box.width * 0.3, box.y + box.height / 2);
      } else {
        await seekTo(page, LECTURE_SECONDS * 0.3, LECTURE_SECONDS);
      }
      await page.mouse.move(0, 0);
      await page.waitForTimeout(300);
      await page.screenshot({ path: testInfo.outputPath(`session-${theme}-${width}.png`) });
    }
  });
}
