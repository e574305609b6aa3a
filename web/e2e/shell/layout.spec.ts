// The signed-in layout at real widths: what stays in view and where the focus goes.
import { test } from "../support/fixtures.ts";
import { expect, seedStoredSignIn } from "./support.ts";

test.describe("the connection notices", () => {
  for (const width of [1280, 400]) {
    test(`at ${width} px they show inside the viewport, over the content`, async ({ page, openApp, fakeService }) => {
      await page.setViewportSize({ width, height: 720 });
      await seedStoredSignIn(page, fakeService, "student");
      await openApp("/dashboard");
      await expect(page.getByRole("main")).toBeVisible();

      await page.context().setOffline(true);
      const offline = page.getByRole("status").filter({ hasText: "You're offline. Some features may not be available until you reconnect." });
      await expect(offline).toBeInViewport({ ratio: 1 });

      await page.context().setOffline(false);
      await expect(page.getByRole("status").filter({ hasText: "You're back online!" })).toBeInViewport({ ratio: 1 });
    });
  }
});
