// The transcript panel in the viewer: marking while seeking, auto-scroll and the wheel, click to
// seek, the speakers' names, and the built-transcript cache.
import type { Page } from "@playwright/test";
import { test } from "../support/fixtures.ts";
import { addMediaSession, expect, openSession, seekTo, spacedWords, timeText, type Word } from "./support.ts";

const spokenIds = (page: Page) => page.locator(".transcript-tiptap [data-spoken='true']").evaluateAll((nodes) => nodes.map((node) => node.id));
const activeId = (page: Page) => page.locator(".transcript-tiptap [data-active-word='true']").evaluateAll((nodes) => nodes.map((node) => node.id));

async function openOptions(page: Page) {
  await page.getByRole("button", { name: "Transcript options" }).click();
  return page.getByRole("dialog");
}

test("seeking back and forth marks and unmarks words and headers, into a pause too; a pause keeps the active word", async ({ page, openApp, fakeService }) => {
  // Blocks of five words by turns of two speakers; each word is spoken for half of its second.
  const words: Word[] = spacedWords(30).map((word) => ({ ...word, end: word.start + 0.5 }));
  addMediaSession(fakeService, { id: "marking", words });
  await openSession(page, fakeService, openApp, "marking");
  await expect(page.locator(".transcript-tiptap .transcript-header")).toHaveCount(6);

  await seekTo(page, 12.2, 30);
  const upTo = (last: number) => Array.from({ length: last + 1 }, (_, index) => `${Math.floor(index / 5)}-${index}`);
  await expect.poll(() => spokenIds(page)).toEqual(["0-header", ...upTo(4), "1-header", ...upTo(9).slice(5), "2-header", ...upTo(12).slice(10)]);
  await expect.poll(() => activeId(page)).toEqual(["2-12"]);

  // Back into the pause after a word: what follows it is no longer spoken.
  await seekTo(page, 8.7, 30);
  await expect.poll(() => spokenIds(page)).toEqual(["0-header", ...upTo(4), "1-header", ...upTo(8).slice(5)]);
  await expect.poll(() => activeId(page)).toEqual(["1-8"]);

  await seekTo(page, 3.2, 30);
  await expect.poll(() => spokenIds(page)).toEqual(["0-header", ...upTo(3)]);
  await expect.poll(() => activeId(page)).toEqual(["0-3"]);

  await seekTo(page, 6.2, 30);
  await expect.poll(() => activeId(page)).toEqual(["1-6"]);
  await seekTo(page, 6.75, 30);
  await expect(timeText(page)).toHaveText("0:06 / 0:30");
  await expect.poll(() => activeId(page)).toEqual(["1-6"]);
});

test("the wheel turns auto-scroll off and 5 s later it is on again; a word click seeks and turns it on", async ({ page, openApp, fakeService }) => {
  addMediaSession(fakeService, { id: "scrolling", words: spacedWords(600, 12), durationMs: 30_000 });
  await page.clock.install();
  await openSession(page, fakeService, openApp, "scrolling");
  const scroller = page.getByTestId("transcript-scroller");
  await expect(page.locator(".transcript-tiptap span").first()).toBeVisible();
  const autoScroll = () => page.getByRole("region", { name: "Transcript panel" }).getAttribute("data-auto-scroll");
  // The options menu shows the same state.
  const options = await openOptions(page);
  await expect(options.getByRole("switch", { name: "Auto-scroll" })).toHaveAttribute("aria-checked", "true");
  await page.keyboard.press("Escape");
  await scroller.hover();
  await page.mouse.wheel(0, 400);
  await expect.poll(autoScroll).toBe("false");
  await page.clock.fastForward(4_000);
  expect(await autoScroll()).toBe("false");
  await page.clock.fastForward(1_100);
  await expect.poll(autoScroll).toBe("true");

  await page.mouse.wheel(0, 400);
  await expect.poll(autoScroll).toBe("false");
  await page.locator(".transcript-tiptap span[id='0-3']").click();
  await expect(timeText(page)).toHaveText("0:03 / 0:30");
  expect(await autoScroll()).toBe("true");
  await expect.poll(() => activeId(page)).toEqual(["0-3"]);
});

test("seven speakers show five rows and \"Show 2 more...\"; a rename on blur relabels and is stored", async ({ page, openApp, fakeService }) => {
  addMediaSession(fakeService, { id: "speakers", words: spacedWords(35, 5, 7) });
  await openSession(page, fakeService, openApp, "speakers");
  const options = await openOptions(page);
  await expect(options.getByRole("textbox")).toHaveCount(5);
  await options.getByRole("button", { name: "Show 2 more..." }).click();
  await expect(options.getByRole("textbox")).toHaveCount(7);
  const field = options.getByRole("textbox", { name: "Speaker 2", exact: true });
  await expect(field).toHaveValue("Speaker 2");
  await field.fill("Dr Ada");
  await page.keyboard.press("Enter");
  await page.keyboard.press("Escape");
  await expect(page.locator(".transcript-tiptap p[id='1-header']")).toContainText("Dr Ada");
  const stored = await page.evaluate(() => JSON.parse(localStorage.getItem("vt-speakers") ?? "{}"));
  expect(stored.state.customisations.speakers.speaker_1.name).toBe("Dr Ada");
});

test("a cached transcript is shown without a build, cached HTML with foreign markup is rebuilt, and a language switch rebuilds", async ({ page, openApp, fakeService }) => {
  addMediaSession(fakeService, { id: "cached", words: spacedWords(20) });
  await openSession(page, fakeService, openApp, "cached");
  await expect(page.locator(".transcript-tiptap .transcript-header").first()).toContainText("Speaker 1");
  const entries = () => page.evaluate(() => (JSON.parse(localStorage.getItem("vt-transcript-cache") ?? "{}").state?.cache ?? []) as { inputHash: string; cachedAt: number; html: string }[]);
  await expect.poll(async () => (await entries()).length).toBe(1);
  const [first] = await entries();

  // A reopen uses the entry as it is: nothing is built, so nothing is stored again.
  await page.reload();
  await expect(page.locator(".transcript-tiptap .transcript-header").first()).toContainText("Speaker 1");
  expect(await entries()).toEqual([first]);

  // An entry whose HTML holds markup the transcript never makes is not inserted.
  await page.evaluate((html) => {
    const stored = JSON.parse(localStorage.getItem("vt-transcript-cache")!);
    stored.state.cache[0].html = html;
    localStorage.setItem("vt-transcript-cache", JSON.stringify(stored));
  }, `<p id="0" class="transcript-block"><img src="x" onerror="window.__injected = true">Injected</p>`);
  await page.reload();
  await expect(page.locator(".transcript-tiptap .transcript-header").first()).toContainText("Speaker 1");
  await expect(page.locator(".transcript-tiptap img")).toHaveCount(0);
  expect(await page.evaluate(() => (window as { __injected?: boolean }).__injected)).toBeUndefined();

  await page.evaluate(() => {
    const stored = JSON.parse(localStorage.getItem("vt-ui") ?? '{"state":{},"version":1}');
    stored.state.displayLanguage = "fr-FR";
    localStorage.setItem("vt-ui", JSON.stringify(stored));
  });
  await page.reload();
  await expect(page.locator(".transcript-tiptap .transcript-header").first()).toContainText("Intervenant 1");
  await expect.poll(async () => (await entries()).map((entry) => entry.inputHash).filter((hash) => hash !== first!.inputHash).length).toBe(1);
});
