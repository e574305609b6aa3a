// The document panel with the test PDFs: the indicator, navigation, overview, zoom, the wheel, a
// broken file, and a link that leaves through the external-link opener.
import type { Page } from "@playwright/test";
import type { MediaName } from "../../../testing/media/index.ts";
import { READING_LINK } from "../../../testing/media/index.ts";
import { test } from "../support/fixtures.ts";
import { DOCUMENT_LOAD_MS } from "../support/timeouts.ts";
import { addMediaSession, expect, openSession } from "./support.ts";

const indicator = (page: Page) => page.getByTestId("page-indicator");
const pageCanvas = (page: Page) => page.locator("[data-slot='document-scroller'] .react-pdf__Page canvas");
const pageText = (page: Page) => page.locator("[data-slot='document-scroller'] .react-pdf__Page .textLayer");

async function openDocument(page: Page, fakeService: Parameters<typeof addMediaSession>[0], openApp: (path: string) => Promise<void>, id: string, file: MediaName): Promise<void> {
  addMediaSession(fakeService, { id, kind: "document", file, words: [] });
  await page.setViewportSize({ width: 1280, height: 800 });
  await page.addInitScript(() => {
    const seen: string[] = [];
    (window as { __indicator?: string[] }).__indicator = seen;
    new MutationObserver(() => {
      const text = document.querySelector("[data-testid='page-indicator']")?.textContent;
      if (text && seen.at(-1) !== text) seen.push(text);
    }).observe(document, { subtree: true, childList: true, characterData: true });
  });
  await openSession(page, fakeService, openApp, id);
}

test("a document session opens as document | notes; the indicator shows \"...\" then \"1 / 3\", and the buttons and the overview navigate", async ({ page, openApp, fakeService }) => {
  await openDocument(page, fakeService, openApp, "three", "three-pages.pdf");
  await expect(indicator(page)).toHaveText("1 / 3", { timeout: DOCUMENT_LOAD_MS });
  expect(await page.evaluate(() => (window as { __indicator?: string[] }).__indicator)).toEqual(["...", "1 / 3"]);
  const [documentBox, notesBox] = [(await page.locator(".vt-tile-body[data-panel='document']").boundingBox())!, (await page.locator(".vt-tile-body[data-panel='notes']").boundingBox())!];
  expect(documentBox.x).toBeLessThan(notesBox.x);
  await expect(page.locator(".vt-tile-body[data-panel='document']")).toHaveAttribute("data-surface", "document");
  await expect(page.getByRole("region", { name: "Playback bar" })).toHaveCount(0);
  await expect(pageText(page)).toContainText("Page 1 of 3");

  await expect(page.getByRole("button", { name: "First page" })).toBeDisabled();
  await expect(page.getByRole("button", { name: "Previous page" })).toBeDisabled();
  await page.getByRole("button", { name: "Next page" }).click();
  await expect(indicator(page)).toHaveText("2 / 3");
  await page.getByRole("button", { name: "Last page" }).click();
  await expect(indicator(page)).toHaveText("3 / 3");
  await expect(page.getByRole("button", { name: "Next page" })).toBeDisabled();
  await expect(pageText(page)).toContainText("Page 3 of 3");
  await page.getByRole("button", { name: "First page" }).click();
  await expect(indicator(page)).toHaveText("1 / 3");

  // By keyboard: the overview opens, its thumbnails take Tab and Enter.
  await page.getByRole("button", { name: "Page overview" }).focus();
  await page.keyboard.press("Enter");
  const overview = page.getByRole("dialog", { name: "Page overview" });
  await expect(overview.locator(".react-pdf__Thumbnail canvas")).toHaveCount(3);
  await overview.getByRole("button", { name: "2", exact: true }).focus();
  await page.keyboard.press("Enter");
  await expect(indicator(page)).toHaveText("2 / 3");
  await expect(overview.getByRole("button", { name: "2", exact: true })).toHaveAttribute("aria-current", "page");

  // The wheel turns pages at 100 %.
  await page.keyboard.press("Escape");
  await page.locator("[data-slot='document-scroller']").hover();
  await page.mouse.wheel(0, 100);
  await expect(indicator(page)).toHaveText("3 / 3");
  await page.mouse.wheel(0, -100);
  await expect(indicator(page)).toHaveText("2 / 3");
});

test("zoom steps, the reset button, and the page width of the panel less 32 px", async ({ page, openApp, fakeService }) => {
  await openDocument(page, fakeService, openApp, "zoom", "three-pages.pdf");
  await expect(indicator(page)).toHaveText("1 / 3", { timeout: DOCUMENT_LOAD_MS });
  const zoomValue = page.getByRole("button", { name: /%, Reset zoom$/ });
  const panelWidth = async () => (await page.locator("[data-slot='document-panel']").boundingBox())!.width;
  await expect(pageCanvas(page)).toBeVisible();
  await expect.poll(async () => Math.round((await pageCanvas(page).boundingBox())!.width)).toBe(Math.round((await panelWidth()) - 32));

  await page.getByRole("button", { name: "Zoom in" }).click();
  await page.getByRole("button", { name: "Zoom in" }).click();
  await expect(zoomValue).toHaveText("150%");
  const seen: string[] = [];
  for (let step = 0; step < 5; step += 1) {
    await page.getByRole("button", { name: "Zoom out" }).click();
    seen.push((await zoomValue.textContent()) ?? "");
  }
  expect(seen).toEqual(["125%", "100%", "75%", "50%", "50%"]);
  await zoomValue.click();
  await expect(zoomValue).toHaveText("100%");
  for (const expected of ["125%", "150%", "200%", "300%", "300%"]) {
    await page.getByRole("button", { name: "Zoom in" }).click();
    await expect(zoomValue).toHaveText(expected);
  }
  await zoomValue.click();
  await page.getByRole("button", { name: "Zoom in" }).click();
  await expect(zoomValue).toHaveText("125%");
  await expect.poll(async () => Math.round((await pageCanvas(page).boundingBox())!.width)).toBe(Math.round(((await panelWidth()) - 32) * 1.25));
});

test("with one page the buttons are disabled and the wheel turns nothing; at 125 % it scrolls", async ({ page, openApp, fakeService }) => {
  await openDocument(page, fakeService, openApp, "one", "one-page.pdf");
  await expect(indicator(page)).toHaveText("1 / 1", { timeout: DOCUMENT_LOAD_MS });
  for (const name of ["First page", "Previous page", "Next page", "Last page"]) await expect(page.getByRole("button", { name })).toBeDisabled();
  await page.locator("[data-slot='document-scroller']").hover();
  await page.mouse.wheel(0, 200);
  await expect(indicator(page)).toHaveText("1 / 1");

  await page.getByRole("button", { name: "Zoom in" }).click();
  await expect(pageCanvas(page)).toBeVisible();
  await page.locator("[data-slot='document-scroller']").hover();
  const scroller = page.locator("[data-slot='document-scroller']");
  await expect.poll(() => scroller.evaluate((element) => element.scrollHeight > element.clientHeight)).toBe(true);
  await page.mouse.wheel(0, 200);
  await expect.poll(() => scroller.evaluate((element) => element.scrollTop)).toBeGreaterThan(0);
  await expect(indicator(page)).toHaveText("1 / 1");
});

test("a broken PDF shows \"Could not load this document.\" and keeps \"...\"", async ({ page, openApp, fakeService }) => {
  await openDocument(page, fakeService, openApp, "broken", "broken.pdf");
  await expect(page.getByText("Could not load this document.")).toBeVisible({ timeout: DOCUMENT_LOAD_MS });
  await expect(indicator(page)).toHaveText("...");
});

test("a link in the PDF opens in a new browsing context without an opener, and the view stays", async ({ page, openApp, fakeService }) => {
  await page.addInitScript(() => {
    const opened: { url: string; target: string; opener: unknown }[] = [];
    (window as { __opened?: typeof opened }).__opened = opened;
    window.open = ((url: string, target: string) => {
      const context = { url, target, opener: "set" as unknown };
      opened.push(context);
      return context as unknown as Window;
    }) as typeof window.open;
  });
  await openDocument(page, fakeService, openApp, "linked", "one-page.pdf");
  const link = page.locator("[data-slot='document-scroller'] .annotationLayer a");
  await expect(link).toHaveCount(1, { timeout: DOCUMENT_LOAD_MS });
  const before = page.url();
  await link.click();
  await expect.poll(() => page.evaluate(() => (window as { __opened?: unknown[] }).__opened)).toEqual([{ url: READING_LINK, target: "_blank", opener: null }]);
  expect(page.url()).toBe(before);
});
