// What the selection-toolbar and voice tests share: the toolbar, the tiles' texts and making a
// selection in them.
import type { Locator, Page } from "@playwright/test";

export const toolbar = (page: Page) => page.getByRole("toolbar", { name: "Text selection toolbar" });
export const notes = (page: Page) => page.locator(".vt-tile-body[data-panel='notes'] .tiptap");
export const transcriptWord = (page: Page, index: number) => page.locator(`.vt-tile-body[data-panel='transcript'] span[id$='-${index}']`);

/** Selects the words of the transcript from `first` to `last` (without the trailing space). */
export async function selectWords(page: Page, first: number, last: number): Promise<void> {
  await transcriptWord(page, last).waitFor();
  await page.evaluate(
    ([from, to]) => {
      const start = document.querySelector(`.vt-tile-body[data-panel='transcript'] span[id$='-${from}']`)!.firstChild!;
      const end = document.querySelector(`.vt-tile-body[data-panel='transcript'] span[id$='-${to}']`)!.firstChild!;
      const range = document.createRange();
      range.setStart(start, 0);
      range.setEnd(end, end.textContent!.trimEnd().length);
      window.getSelection()!.removeAllRanges();
      window.getSelection()!.addRange(range);
    },
    [first, last],
  );
}

/** Selects the whole text of the element. */
export async function selectAllOf(target: Locator): Promise<void> {
  await target.evaluate((element) => {
    const range = document.createRange();
    range.selectNodeContents(element);
    window.getSelection()!.removeAllRanges();
    window.getSelection()!.addRange(range);
  });
}
