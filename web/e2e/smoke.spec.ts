import { expect, test } from "./support/fixtures.ts";
import { APP_WITHOUT_API_BUILD_DIR } from "./support/paths.ts";

function collectConsoleErrors(page: import("@playwright/test").Page): string[] {
  const errors: string[] = [];
  page.on("console", (message) => {
    if (message.type() === "error") errors.push(message.text());
  });
  page.on("pageerror", (error) => errors.push(`pageerror: ${error.message}`));
  return errors;
}

test.describe("in a plain browser", () => {
  test("the built app loads against the fake service", async ({ page, openApp, app, fakeService }) => {
    const errors = collectConsoleErrors(page);
    await openApp("/");
    await expect(page.getByRole("heading", { name: "Welcome to Vantrel" })).toBeVisible();
    expect(await page.evaluate(() => "__VT_DESKTOP__" in window)).toBe(false);
    expect(errors).toEqual([]);

    // The page's origin may call the fake service across origins (CORS).
    const status = await page.evaluate(async (url) => (await fetch(url)).status, `${fakeService.apiBaseUrl}/self`);
    expect(status).toBe(401);
    expect(fakeService.requests()).toContainEqual(expect.objectContaining({ method: "GET", path: "/self", status: 401, origin: app.origin }));
  });

  test("a history route gets the same document", async ({ page, openApp }) => {
    await openApp("/dashboard");
    // Signed out, the route guard sends the visitor to the welcome page.
    await expect(page.getByRole("heading", { name: "Welcome to Vantrel" })).toBeVisible();
  });
});

test.describe("with the fake desktop host", () => {
  test.use({ desktopHost: true });

  test("the built app sees the desktop shell", async ({ page, openApp, host }) => {
    const errors = collectConsoleErrors(page);
    await openApp("/");
    await expect(page.getByRole("heading", { name: "Welcome to Vantrel" })).toBeVisible();
    expect(await page.evaluate(() => window.__VT_DESKTOP__?.windowLabel)).toBe("main");
    const before = host?.callsOf("load_auth_tokens").length ?? 0;
    expect(before).toBeGreaterThanOrEqual(1); // the start-up restores the stored sign-in
    expect(await page.evaluate(() => window.__VT_DESKTOP__?.invoke("load_auth_tokens"))).toBeNull();
    expect(host?.callsOf("load_auth_tokens")).toHaveLength(before + 1);
    expect(errors).toEqual([]);
  });
});

test.describe("a build without VITE_API_BASE_URL", () => {
  test.use({ appBuildDir: APP_WITHOUT_API_BUILD_DIR });

  test("reports the missing setting and stops loading", async ({ page, openApp }) => {
    const errors = collectConsoleErrors(page);
    const stopped = page.waitForEvent("pageerror");
    await openApp("/");
    expect((await stopped).message).toBe("Missing required environment variable: VITE_API_BASE_URL");
    expect(errors).toContainEqual(expect.stringContaining("[ERROR] [Config]"));
    expect(errors).toContainEqual(
      expect.stringContaining("Missing required environment variables:\n  - VITE_API_BASE_URL\n\nCopy .env.example to .env.development and fill in the values."),
    );
    await expect(page.locator("#root")).toBeEmpty();
  });
});
