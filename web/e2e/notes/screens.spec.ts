// Screenshots of the notes editor in both themes and three widths, for looking at.
import { expect, indicator, surface, test } from "./notes-fixtures.ts";

// Its screenshots are for looking at: backdrops are drawn as users see them.
test.use({ plainBackdrops: false });

const PNG =
  "data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAABAAAAAQCAIAAACQkWg2AAAAGElEQVR4nGNgYPj/n4GBgYGRgYGBgQEAZQ4F/oQ9v5kAAAAASUVORK5CYII=";
const CONTENT = [
  "<h2>Lecture 4: Series</h2>",
  '<p>The sum <span data-type="inline-math" data-latex="\\sum_{n=1}^{\\infty} \\frac{1}{n^2}"></span> converges; see <a href="https://example.com/notes">the notes</a>.</p>',
  '<div data-type="block-math" data-latex="\\int_0^1 x^2\\,dx = \\frac{1}{3}"></div>',
  `<img src="${PNG}" alt="A small grey square standing in for the lecturer's slide.">`,
  '<p><mark data-color="var(--color-highlight-yellow)" style="background-color: var(--color-highlight-yellow)">Exam topic</mark> and <span style="color: var(--color-editor-text-red)">red text</span>.</p>',
].join("");

for (const theme of ["light", "dark"] as const) {
  test(`the editor in the ${theme} theme`, async ({ page, openNotes, collab }, testInfo) => {
    test.slow();
    for (const width of [1280, 800, 400]) {
      await page.setViewportSize({ width, height: 760 });
      await openNotes(page, { collaborative: false, content: CONTENT, theme });
      await page.locator('[data-toolbar-item="mode"]').click();
      await expect(surface(page).locator(".katex").first()).toBeVisible();
      await page.screenshot({ path: testInfo.outputPath(`notes-${theme}-${width}.png`) });
    }
    await page.setViewportSize({ width: 1280, height: 500 });
    await openNotes(page, { room: `screens-${theme}`, theme });
    await expect(indicator(page)).toHaveText("Synced");
    const bar = (await page.locator('[data-slot="note-toolbar"]').boundingBox())!;
    await page.screenshot({ path: testInfo.outputPath(`indicator-${theme}-synced.png`), clip: { x: bar.x + bar.width - 300, y: bar.y, width: 300, height: bar.height } });
    await collab.current.stop();
    await expect(indicator(page)).not.toHaveText("Synced");
    await page.screenshot({ path: testInfo.outputPath(`indicator-${theme}-${(await indicator(page).getAttribute("data-status"))!}.png`), clip: { x: bar.x + bar.width - 300, y: bar.y, width: 300, height: bar.height } });
    await expect(indicator(page)).toHaveText(/Offline|Connecting\.\.\./);
    collab.current = await collab.current.restart();
  });
}
