// The external-link and zoom bridges in the fake desktop host and in plain browser pages.
import { expect, harnessReady, test } from "./harness-fixtures.ts";

test.describe("in the desktop host", () => {
  test.use({ desktopHost: true });

  test("openExternalUrl hands only web links to the opener", async ({ page, openHarness, host }) => {
    host!.handle("plugin:opener|open_url", () => null);
    await openHarness();
    const answers = await page.evaluate(async () => {
      const open = window.__vtStores.bridges.openExternalUrl;
      return [await open("mailto:someone@example.com"), await open("javascript:alert(1)"), await open("https://example.com/page")];
    });
    expect(answers).toEqual([false, false, true]);
    expect(host!.callsOf("plugin:opener|open_url").map((call) => call.args)).toEqual([{ url: "https://example.com/page" }]);
  });

  test("the zoom shortcut sets the web view zoom and the zoom factor", async ({ page, openHarness, host }) => {
    host!.handle("plugin:webview|set_webview_zoom", () => null);
    await openHarness();
    await page.evaluate(() => window.__vtStores.mountRoot());
    await page.keyboard.press("Control+Equal");
    await expect.poll(() => page.evaluate(() => document.documentElement.style.getPropertyValue("--app-zoom-factor"))).toBe("1.1");
    expect(host!.callsOf("plugin:webview|set_webview_zoom").map((call) => call.args)).toEqual([{ scaleFactor: 1 }, { scaleFactor: 1.1 }]);
  });
});

test("two pages of one browser follow each other's zoom", async ({ page, context, app, openHarness }) => {
  await openHarness();
  const other = await context.newPage();
  await other.goto(app.url("/"));
  await harnessReady(other);
  for (const each of [page, other]) await each.evaluate(() => window.__vtStores.mountRoot());

  const level = (target: typeof page) => target.evaluate(() => window.__vtStores.bridges.useZoomStore.getState().zoomLevel);
  await page.keyboard.press("Control+Equal");
  await page.keyboard.press("Control+Equal");
  expect(await page.evaluate(() => localStorage.getItem("vt-zoom"))).toBe('{"state":{"zoomLevel":125},"version":0}');
  await expect.poll(() => level(other)).toBe(125);

  await other.keyboard.press("Control+Minus");
  await expect.poll(() => level(page)).toBe(110);
  // No web view zoom in a browser: the factor is never set.
  expect(await page.evaluate(() => document.documentElement.style.getPropertyValue("--app-zoom-factor"))).toBe("");
});
