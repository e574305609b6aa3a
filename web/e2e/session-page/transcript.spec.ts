// The transcript panel in the viewer: marking while seeking, auto-scroll and the wheel, click to
// seek, the speakers' names, and the built-transcript cache.
import type { Page } from "@playwright/test";
import { test } from "../support/fixtures.ts";
import { addMediaSession, expect, openSession, seekTo, spacedWords, timeText, type Word } from "./support.ts";

// Spoken as the reader sees it: the headers and words no longer in the transcript's muted colour.
const spokenIds = (page: Page) =>
  page.locator(".transcript-tiptap").evaluate((container) => {
    const muted = getComputedStyle(container).color;
    return Array.from(container.querySelectorAll("p.transcript-header, p.transcript-block > span"), (node) => (getComputedStyle(node).color === muted ? "" : node.id)).filter(Boolean);
  });
const activeId = (page: Page) => page.locator(".transcript-tiptap [data-active-word='true']").evaluateAll((nodes) => nodes.map((node) => node.id));

async function openOptions(page: Page) {
  await page.getByRole("button", { name: "Transcript options" }).click();
  return page.getByRole("dialog");
}

test("seeking back and forth marks and unmarks words and headers, across sections and into a pause too; a pause keeps the active word", async ({ page, openApp, fakeService }) => {
  // Blocks of five words by turns of two speakers, two sections of them; a word every half second, spoken for half of that.
  const words: Word[] = spacedWords(60).map((word) => ({ ...word, start: word.start / 2, end: word.start / 2 + 0.25 }));
  addMediaSession(fakeService, { id: "marking", words });
  await openSession(page, fakeService, openApp, "marking");
  await expect(page.locator(".transcript-tiptap .transcript-header")).toHaveCount(12);
  await expect(page.locator(".transcript-tiptap .transcript-section")).toHaveCount(2);
  const upTo = (last: number) => Array.from({ length: last + 1 }, (_, index) => [...(index % 5 === 0 ? [`${index / 5}-header`] : []), `${Math.floor(index / 5)}-${index}`]).flat();

  await seekTo(page, 26.12, 30);
  await expect.poll(() => spokenIds(page)).toEqual(upTo(52));
  await expect.poll(() => activeId(page)).toEqual(["10-52"]);

  // Back out of the second section.
  await seekTo(page, 12.12, 30);
  await expect.poll(() => spokenIds(page)).toEqual(upTo(24));
  await expect.poll(() => activeId(page)).toEqual(["4-24"]);

  // Back into the pause after a word: what follows it is no longer spoken.
  await seekTo(page, 8.37, 30);
  await expect.poll(() => spokenIds(page)).toEqual(upTo(16));
  await expect.poll(() => activeId(page)).toEqual(["3-16"]);

  await seekTo(page, 3.12, 30);
  await expect.poll(() => spokenIds(page)).toEqual(upTo(6));
  await expect.poll(() => activeId(page)).toEqual(["1-6"]);

  await seekTo(page, 6.12, 30);
  await expect.poll(() => activeId(page)).toEqual(["2-12"]);
  await seekTo(page, 6.37, 30);
  await expect(timeText(page)).toHaveText("0:06 / 0:30");
  await expect.poll(() => activeId(page)).toEqual(["2-12"]);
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

// 6,000 words in the 30 s recording, in blocks of twelve words; and in blocks of four, each under its
// header, whose sections are far taller than they stand in for until shown.
for (const perBlock of [12, 4]) {
  test(`a far seek glides the transcript to the word from two views short of it, and it rests in view (blocks of ${perBlock} words)`, async ({ page, openApp, fakeService }) => {
    const words: Word[] = spacedWords(6_000, perBlock).map((word) => ({ ...word, start: word.start / 200, end: word.start / 200 + 0.004 }));
    addMediaSession(fakeService, { id: "gliding", words });
    await openSession(page, fakeService, openApp, "gliding");
    await expect(page.locator(".transcript-tiptap span").first()).toBeVisible();
    const scroller = page.getByTestId("transcript-scroller");
    await scroller.evaluate((area) => {
      const tops: number[] = [];
      (window as { __tops?: number[] }).__tops = tops;
      area.addEventListener("scroll", () => tops.push(area.scrollTop));
    });

    // Auto-scroll moves at most every 2 s and placed the first word on opening: a seek at once is followed when the 2 s are over.
    await seekTo(page, 27, 30);
    const active = page.locator(".transcript-tiptap [data-active-word='true']");
    await expect(active).toHaveCount(1);
    await expect(active).toBeInViewport();
    const view = await scroller.evaluate((area) => area.clientHeight);
    const tops = await page.evaluate(() => (window as { __tops?: number[] }).__tops!);
    const rest = await scroller.evaluate((area) => area.scrollTop);
    expect(rest).toBeGreaterThan(view * 20);
    // Seen from where it starts: the first position shown is near the word, and it glides on from there.
    expect(tops[0]).toBeGreaterThan(rest - view * 2.5);
    expect(new Set(tops).size).toBeGreaterThan(2);
  });
}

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
