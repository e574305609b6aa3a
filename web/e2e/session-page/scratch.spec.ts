import { test } from "../support/fixtures.ts";
import { expect, openSession } from "./support.ts";

test("scratch", async ({ page, openApp, fakeService }) => {
  await page.setViewportSize({ width: 1280, height: 800 });
  await openSession(page, fakeService, openApp, "session-1");
  await expect(page.getByRole("region", { name: "Transcript panel" })).toBeVisible();
  await page.waitForTimeout(1500);
  await page.screenshot({ path: "/tmp/w36-s1.png" });
});
