// The Playwright fixtures of the web suite. Every test gets:
//   fakeService   the worker's fake Vantrel service on loopback (testing/fake-service), reset
//                 to its seed (data, clock, request log, faults, extra origins) before the test
//   app           a static server of the e2e build, talking to that fake service
//   openApp(path) navigates the page to the app and waits for its first paint
//   networkGuard  non-loopback requests are aborted, and any left at the end fail the test
//   host          the fake desktop host (testing/fake-host) when the test sets
//                 test.use({ desktopHost: true }) or { desktopHost: { windowLabel, platform, byteSocket } };
//                 it is attached to `page` as the window "main" before the first navigation
//   tourOffered   true unless a test sets test.use({ tourOffered: false }): the page starts with
//                 the onboarding tour already offered, so it does not cover other tests' screens
//   plainBackdrops  true unless a test sets test.use({ plainBackdrops: false }), as the tests
//                 that take screenshots to be looked at do: backdrop filters are not drawn
// Each test runs in a new browser context (fresh storage) of the worker's browser, which
// Playwright starts once per worker with a new temporary profile.
import { test as base, expect, type Page } from "@playwright/test";
import { FakeDesktopHost } from "../../../testing/fake-host/index.ts";
import { startFakeService, type FakeService } from "../../../testing/fake-service/index.ts";
import { startAppServer, type AppServer } from "./app-server.ts";
import { installNetworkGuard, type NetworkGuard } from "./network-guard.ts";
import { APP_BUILD_DIR } from "./paths.ts";
import { FIRST_PAINT_MS } from "./timeouts.ts";

/**
 * Waits until the page has drawn its first content (the app's root holds an element, or a
 * harness page is ready), or has failed to start (an uncaught error), whichever comes first. Call it before the navigation's
 * promise is awaited, so an error during the load is seen.
 */
export async function firstPaint(page: Page, navigation: Promise<unknown>): Promise<void> {
  let onError = () => {};
  const failed = new Promise<void>((resolve) => (onError = resolve));
  page.once("pageerror", onError);
  try {
    await navigation;
    // A harness page (harness.ts) may draw nothing until a test asks it to: it says it is ready.
    const painted = page.waitForFunction(
      () => (document.getElementById("root")?.childElementCount ?? 1) > 0 || document.documentElement.dataset.harness === "ready",
      undefined,
      { timeout: FIRST_PAINT_MS },
    );
    painted.catch(() => {}); // settled by the race below; a page that failed leaves it pending
    await Promise.race([painted, failed]);
  } finally {
    page.off("pageerror", onError);
  }
}

/** Runs in each new document before its scripts: a style sheet that turns backdrop filters off. */
function withoutBackdropFilters() {
  const add = () => {
    const style = document.createElement("style");
    style.textContent = "*, *::before, *::after { backdrop-filter: none !important; }";
    document.documentElement.append(style);
  };
  if (document.documentElement) add();
  else
    new MutationObserver((_, observer) => {
      if (!document.documentElement) return;
      observer.disconnect();
      add();
    }).observe(document, { childList: true });
}

export interface DesktopHostOption {
  windowLabel?: string;
  platform?: "linux" | "macos";
  /** Large byte answers as socket messages (FakeHostOptions.byteSocket). */
  byteSocket?: boolean;
}

interface Options {
  desktopHost: boolean | DesktopHostOption;
  /** The e2e build to serve (APP_BUILD_DIR unless a test needs another one). */
  appBuildDir: string;
  tourOffered: boolean;
  plainBackdrops: boolean;
}

interface WorkerFixtures {
  workerFakeService: FakeService;
}

interface Fixtures {
  fakeService: FakeService;
  app: AppServer;
  openApp: (path?: string) => Promise<void>;
  networkGuard: NetworkGuard;
  host: FakeDesktopHost<Page> | null;
}

export const test = base.extend<Fixtures & Options, WorkerFixtures>({
  desktopHost: [false, { option: true }],
  appBuildDir: [APP_BUILD_DIR, { option: true }],
  tourOffered: [true, { option: true }],
  plainBackdrops: [true, { option: true }],

  // Headless Chromium draws in software, where the blur behind an open dialog is most of the cost
  // of every frame it is open: each repaint under it (a caret's blink, a progress bar, a typed
  // letter) blurs the whole window again: about 90 s of the suite's 20 minutes of processor time.
  // What the tests check does not depend on it; the screenshots to be looked at keep it.
  context: async ({ context, plainBackdrops }, use) => {
    if (plainBackdrops) await context.addInitScript(withoutBackdropFilters);
    await use(context);
  },

  networkGuard: async ({ context }, use) => {
    const guard = await installNetworkGuard(context);
    await use(guard);
    if (guard.blocked.length > 0) {
      throw new Error(`The test made requests to non-loopback addresses (aborted):\n  ${guard.blocked.join("\n  ")}`);
    }
  },

  workerFakeService: [
    async ({}, use) => {
      const service = await startFakeService();
      await use(service);
      await service.stop();
    },
    { scope: "worker" },
  ],

  fakeService: async ({ workerFakeService }, use) => {
    workerFakeService.reset();
    await use(workerFakeService);
  },

  app: async ({ fakeService, appBuildDir }, use) => {
    const server = await startAppServer({ root: appBuildDir, apiOrigin: fakeService.origin });
    await use(server);
    await server.stop();
  },

  host: async ({ context, desktopHost }, use) => {
    if (desktopHost === false) {
      await use(null);
      return;
    }
    const options = desktopHost === true ? {} : desktopHost;
    const host = await FakeDesktopHost.install(context, { platform: options.platform, byteSocket: options.byteSocket });
    await use(host);
    host.removeTemporaryFiles();
  },

  // The guard and the host are set up before the page exists, so both see its first request.
  page: async ({ page, networkGuard, host, desktopHost, tourOffered }, use) => {
    void networkGuard;
    // Read as offered even after a sign-in's wipe of the device's data has removed the key.
    if (tourOffered)
      await page.addInitScript(() => {
        const getItem = Storage.prototype.getItem;
        Storage.prototype.getItem = function (key: string) {
          return key === "vt-onboarding-offered" ? "1" : getItem.call(this, key);
        };
      });
    if (host) await host.attach(page, { windowLabel: typeof desktopHost === "object" ? desktopHost.windowLabel : undefined });
    await use(page);
  },

  openApp: async ({ page, app }, use) => {
    await use(async (path = "/") => {
      await firstPaint(page, page.goto(app.url(path), { timeout: FIRST_PAINT_MS }));
    });
  },
});

export { expect };
