import { RECOVERY_INDEX_KEY } from "../../app/services/recovery-index.ts";
import { SEED_USERS } from "../../../testing/fake-service/index.ts";
import { test } from "../support/fixtures.ts";
import { expect, pathOf, seedStoredSignIn } from "./support.ts";

const START = Date.parse("2026-03-02T10:00:00.000Z");
const at = (ms: number) => new Date(START + ms).toISOString();

test.describe("session-expiry watch", () => {
  test("250 s left warns once, in minutes rounded up", async ({ page, openApp, fakeService }) => {
    // Paused while the app starts, so that a slow start does not eat into the 250 s: the
    // warning's minutes are read at mount, 249 s before the expiry whatever the load.
    await page.clock.install({ time: START });
    await page.clock.pauseAt(START + 1_000);
    await seedStoredSignIn(page, fakeService, "student", at(250_000));
    await openApp("/dashboard");
    await page.clock.resume();
    const warning = page.getByText("Your session expires in 5 minutes. Save your work to avoid losing progress.");
    await expect(warning).toBeVisible();
    // The toast lasts 15 s; the next check, a minute later, must not raise it again.
    await page.clock.runFor(60_000);
    await expect(warning).toHaveCount(0);
    expect(pathOf(page)).toBe("/dashboard");
  });

  test("expired at mount signs out keeping unsent recordings", async ({ page, openApp, fakeService }) => {
    await page.clock.install({ time: START });
    await seedStoredSignIn(page, fakeService, "student", at(-1_000));
    const entry = JSON.stringify({ state: { pendingSessions: [] }, version: 0 });
    await page.addInitScript(([key, value]) => {
      if (!localStorage.getItem(key)) localStorage.setItem(key, value);
    }, [RECOVERY_INDEX_KEY, entry] as const);
    await openApp("/dashboard");
    await expect(page.getByText("Your session has expired. Please log in again.")).toBeVisible();
    await expect.poll(() => pathOf(page)).toBe("/");
    await expect(page.getByRole("heading", { name: "Welcome to Vantrel" })).toBeVisible();
    expect(await page.evaluate((key) => localStorage.getItem(key), RECOVERY_INDEX_KEY)).not.toBeNull();
    expect(await page.evaluate(() => localStorage.getItem("accessToken"))).toBeNull();
  });
});

test("a sign-in the service refuses ends in the layout: the expiry toast, the welcome page, unsent recordings kept", async ({ page, openApp, fakeService }) => {
  await seedStoredSignIn(page, fakeService, "student");
  await openApp("/dashboard");
  await expect(page.getByRole("main", { name: "Dashboard" })).toBeVisible();
  await page.evaluate((key) => localStorage.setItem(key, JSON.stringify({ state: { pendingSessions: [] }, version: 0 })), RECOVERY_INDEX_KEY);
  // The page is left before the refusal: a prefetch of the dashboard still on its way would
  // otherwise be refused and sign this page out, before the next start this test is about.
  const url = page.url();
  await page.goto("about:blank");

  // The next start's first request and its renewal are refused.
  fakeService.state.revokeTokensOf(SEED_USERS.student.id);
  await page.goto(url);
  await expect(page.getByText("Your session has expired. Please log in again.")).toBeVisible();
  await expect.poll(() => pathOf(page)).toBe("/");
  await expect(page.getByRole("heading", { name: "Welcome to Vantrel" })).toBeVisible();
  expect(await page.evaluate(() => [localStorage.getItem("accessToken"), localStorage.getItem("user")])).toEqual([null, null]);
  expect(await page.evaluate((key) => localStorage.getItem(key), RECOVERY_INDEX_KEY)).not.toBeNull();
  expect(fakeService.requests().some((request) => request.path === "/auth/refresh" && request.status === 401)).toBe(true);
});

test.describe("header search on the dashboard", () => {
  test('"/" and Mod+K focus the field; the history drop-down opens on an empty field', async ({ page, openApp, fakeService }) => {
    await seedStoredSignIn(page, fakeService, "student");
    await page.addInitScript(() => {
      const history = { "dashboard-sessions": ["alpha", "beta", "gamma"], archive: [], "folder-detail": [], recovery: [], "notetaker-dashboard": [] };
      localStorage.setItem("vt-search-history", JSON.stringify({ state: { history }, version: 0 }));
    });
    await openApp("/dashboard");
    const field = page.getByRole("searchbox", { name: "Search folders and sessions" });
    await expect(field).toBeVisible();
    await page.getByRole("main").click();
    await page.keyboard.press("/");
    await expect(field).toBeFocused();
    await expect(field).toHaveValue("");
    const list = page.getByRole("listbox", { name: "Previous searches" });
    await expect(list.getByRole("option")).toHaveText(["alpha", "beta", "gamma"]);
    await expect(field).toHaveAttribute("aria-controls", "dashboard-search-history");

    await field.press("x");
    await expect(list).toHaveCount(0);
    await field.press("Backspace");
    await expect(list).toBeVisible();

    await field.press("ArrowDown");
    await expect(list.getByRole("option", { name: "alpha" })).toBeFocused();
    await page.keyboard.press("ArrowUp");
    await expect(field).toBeFocused();
    await expect(list).toHaveCount(0);

    await page.getByRole("main").click();
    await page.keyboard.press("Control+k");
    await expect(field).toBeFocused();
    await field.press("ArrowDown");
    await page.keyboard.press("Delete");
    await expect(list.getByRole("option")).toHaveText(["beta", "gamma"]);
    await expect(list.getByRole("option", { name: "beta" })).toBeFocused();
    await page.keyboard.press("Enter");
    await expect(field).toHaveValue("beta");
    await expect(field).toBeFocused();
  });
});
