// Screenshots of the update banner offered, downloading and failed, light and dark, wide and narrow.
import { expect, signInOnHost, test } from "./support.ts";

// Its screenshots are for looking at: backdrops are drawn as users see them.
test.use({ plainBackdrops: false });

test.use({ desktopHost: true });

for (const theme of ["light", "dark"] as const) {
  test(`the update banner in the ${theme} theme`, async ({ page, host, fakeService, openHarness }, testInfo) => {
    test.slow(); // nine screenshots on a busy machine
    await page.emulateMedia({ colorScheme: theme });
    await page.setViewportSize({ width: 1280, height: 800 });
    host!.updater.available = { version: "2.3.0", notes: "A new recorder with a live level meter, faster uploads over slow connections, and many smaller fixes from the summer's testing." };
    host!.updater.installError = "network";
    host!.updater.holdInstall();
    signInOnHost(host!, fakeService);
    await page.clock.install();
    await openHarness();
    await expect(page.locator("#main-content")).toBeVisible();
    await page.clock.fastForward(5_000);
    const banner = page.getByRole("region", { name: "Update available (v2.3.0)" });
    await expect(banner).toBeVisible();
    const shoot = async (state: string) => {
      for (const width of [1280, 800, 400]) {
        await page.setViewportSize({ width, height: 800 });
        await page.screenshot({ path: testInfo.outputPath(`banner-${state}-${theme}-${width}.png`) });
      }
      await page.setViewportSize({ width: 1280, height: 800 });
    };
    await shoot("offered");
    await banner.getByRole("button", { name: "Download & Restart" }).click();
    await host!.emitTo("main", "vt:update-progress", { downloaded: 1100, total: 2000 });
    await expect(banner.getByText("55%")).toBeVisible();
    await shoot("downloading");
    host!.updater.releaseInstall();
    await expect(banner.getByRole("button", { name: "Try again" })).toBeVisible();
    await shoot("failed");
  });
}
