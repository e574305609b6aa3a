// Deep links through the fake desktop host's link read and link event.
import { SEED_USERS } from "../../../testing/fake-service/seed.ts";
import type { Page } from "@playwright/test";
import { expect, test } from "./harness-fixtures.ts";

const recorded = (page: Page) => page.evaluate(() => ({ paths: [...window.__vtStores.paths], notices: [...window.__vtStores.notices] }));

test.describe("in the main window", () => {
  test.use({ desktopHost: true });

  test("a shared-session link while signed out asks for a sign-in, then opens the session once after it", async ({ page, openHarness, host, fakeService }) => {
    host!.handle("plugin:deep-link|get_current", () => ["vantrel://session/abc"]);
    await openHarness();
    await page.evaluate(() => window.__vtStores.mountRoot());
    await expect.poll(() => recorded(page)).toEqual({ paths: ["/"], notices: [["info", "Log in to open the shared session"]] });

    const user = fakeService.state.findUser(SEED_USERS.student.id);
    await page.evaluate((signedIn) => window.__vtStores.auth.getState().setAuth(signedIn, "token"), user);
    await expect.poll(() => recorded(page).then((seen) => seen.paths)).toEqual(["/", "/session/abc"]);

    await host!.emit("deep-link://new-url", ["vantrel://auth/stripe-return?payment_intent=pi_1&redirect_status=succeeded", "vantrel://session/def"]);
    await expect.poll(() => recorded(page).then((seen) => seen.paths)).toEqual(["/", "/session/abc", "/dashboard", "/session/def"]);

    // Signing out reads the current link again; it was handled, so nothing repeats.
    await page.evaluate(() => window.__vtStores.auth.setState({ user: null, accessToken: null, isAuthenticated: false }));
    await expect.poll(() => host!.callsOf("plugin:deep-link|get_current").length).toBe(3);
    expect(await recorded(page)).toEqual({
      paths: ["/", "/session/abc", "/dashboard", "/session/def"],
      notices: [
        ["info", "Log in to open the shared session"],
        ["success", "Payment confirmed"],
      ],
    });
  });
});

test.describe("in a pop-out window", () => {
  test.use({ desktopHost: { windowLabel: "panel-x" } });

  test("links are ignored", async ({ page, openHarness, host }) => {
    host!.handle("plugin:deep-link|get_current", () => ["vantrel://session/abc"]);
    await openHarness();
    await page.evaluate(() => window.__vtStores.mountRoot());
    await host!.emit("deep-link://new-url", ["vantrel://session/abc"]);
    await page.evaluate(() => new Promise((resolve) => setTimeout(resolve, 50)));
    expect(await recorded(page)).toEqual({ paths: [], notices: [] });
    expect(host!.callsOf("plugin:deep-link|get_current")).toEqual([]);
  });
});
