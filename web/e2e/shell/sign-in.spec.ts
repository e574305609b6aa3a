import type { Page } from "@playwright/test";
import { SEED_PASSWORD, SEED_USERS } from "../../../testing/fake-service/index.ts";
import { magicLinkKeyFor } from "../../../testing/fake-service/features/auth.ts";
import { test } from "../support/fixtures.ts";
import { expect, pathOf } from "./support.ts";

const apiCalls = (fakeService: { requests(): { path: string }[] }, path: string) => fakeService.requests().filter((request) => request.path === path);

test.describe("login page", () => {
  test("an empty submit shows both rules and sends nothing", async ({ page, openApp, fakeService }) => {
    await openApp("/login");
    await page.getByRole("button", { name: "Log in", exact: true }).click();
    await expect(page.locator("#email-error")).toHaveText("Email is required");
    await expect(page.locator("#password-error")).toHaveText("Password is required");
    await expect(page.locator("#email")).toHaveAttribute("aria-invalid", "true");
    await expect(page.locator("#email")).toHaveAttribute("aria-describedby", "email-desc email-error");
    expect(apiCalls(fakeService, "/auth/login")).toHaveLength(0);
  });

  test("a wrong password is refused, the right one signs in", async ({ page, openApp, fakeService }) => {
    await openApp("/login");
    await page.getByPlaceholder("name@example.com").fill(SEED_USERS.student.email);
    await page.getByPlaceholder("Password").fill("wrong");
    await page.getByRole("button", { name: "Log in", exact: true }).click();
    await expect(page.getByRole("alert").filter({ hasText: "Invalid email or password. Please try again." })).toBeVisible();
    await expect(page.getByText("Login failed. Please check your credentials.")).toBeVisible();
    await expect(page.getByPlaceholder("Password")).toHaveValue("wrong");

    await page.getByPlaceholder("Password").fill(SEED_PASSWORD);
    await page.getByRole("button", { name: "Log in", exact: true }).click();
    await expect(page.getByText("Welcome back!")).toBeVisible();
    await expect(page).toHaveURL(/\/dashboard$/);
    expect(apiCalls(fakeService, "/auth/login")).toHaveLength(2);
  });

  test("forgotten password needs an e-mail first; login with e-mail carries it", async ({ page, openApp, fakeService }) => {
    await openApp("/login");
    await page.getByRole("button", { name: "Forgot password?" }).click();
    await expect(page.getByRole("alert").filter({ hasText: "Enter your email address first." })).toBeVisible();
    expect(apiCalls(fakeService, "/auth/send-forgot-password-email")).toHaveLength(0);

    await page.getByRole("button", { name: "Login with email" }).click();
    await expect.poll(() => page.url()).toMatch(/\/magic-link$/);
    await page.goBack();
    await page.getByPlaceholder("name@example.com").fill("a@b.co");
    await page.getByRole("button", { name: "Forgot password?" }).click();
    await expect(page.getByText("Password reset email sent. Check your inbox.")).toBeVisible();
    await page.getByRole("button", { name: "Login with email" }).click();
    await expect(page.getByPlaceholder("name@example.com")).toHaveValue("a@b.co");
    expect(new URL(page.url()).searchParams.get("email")).toBe("a@b.co");
  });
});

test("with Norwegian chosen in the stored preferences, the login page speaks Norwegian", async ({ page, openApp }) => {
  await page.addInitScript(() => localStorage.setItem("vt-ui", JSON.stringify({ state: { displayLanguage: "nb-NO" }, version: 0 })));
  await openApp("/login");
  await expect(page.getByRole("heading", { name: "Innlogging" })).toBeVisible();
  await expect(page.getByText("Logg inn med Korrinth/Pellisor-kontoen din.")).toBeVisible();
  await expect(page.getByPlaceholder("Passord")).toBeVisible();
  await expect(page.getByText("Husk meg")).toBeVisible();
  await expect(page.getByRole("button", { name: "Glemt passordet?" })).toBeVisible();
  await expect(page.getByRole("button", { name: "Logg inn", exact: true })).toBeVisible();
  await expect(page).toHaveTitle("Logg inn - Vantrel");
  await expect(page.locator("html")).toHaveAttribute("lang", "nb");
});

test.describe("sign-up page", () => {
  test("the checklist and the match rule guard the submit; the body has exactly its six keys", async ({ page, openApp, fakeService }) => {
    await openApp("/signup");
    await page.getByPlaceholder("First name").fill(" Ada");
    await page.getByPlaceholder("Last name").fill("Lovelace ");
    await page.getByPlaceholder("name@example.com").fill("ada@example.com");
    await page.getByRole("combobox", { name: "Country" }).click();
    await page.getByRole("option", { name: "United Kingdom" }).click();
    const password = page.getByPlaceholder("Password", { exact: true });
    await password.fill("abcdefgh");
    await expect(page.getByRole("list", { name: "Password must include:" })).toContainText("An uppercase letter (A-Z): not met");
    await expect(page.getByRole("button", { name: "Register" })).toBeDisabled();

    await password.fill("Abcdefg1!");
    await page.getByPlaceholder("Confirm password").fill("Abcdefg1?");
    await page.getByRole("button", { name: "Register" }).click();
    await expect(page.locator("#confirmPassword-error")).toHaveText("Passwords do not match");
    expect(apiCalls(fakeService, "/users")).toHaveLength(0);

    await page.getByPlaceholder("Confirm password").fill("Abcdefg1!");
    await page.getByRole("button", { name: "Register" }).click();
    await expect(page.getByText("Account created successfully!")).toBeVisible();
    await expect(page).toHaveURL(/\/dashboard$/);
    const [request] = apiCalls(fakeService, "/users") as unknown as { body: Record<string, unknown> }[];
    expect(request?.body).toEqual({
      firstName: " Ada",
      lastName: "Lovelace ",
      name: "Ada Lovelace",
      email: "ada@example.com",
      password: "Abcdefg1!",
      location: "GB",
    });
  });
});

test.describe("magic links", () => {
  test("requesting a link shows the confirmation", async ({ page, openApp, fakeService }) => {
    await openApp(`/magic-link?email=${encodeURIComponent(SEED_USERS.student.email)}`);
    await page.getByRole("button", { name: "Send magic link" }).click();
    await expect(page.getByRole("heading", { name: "Check your inbox" })).toBeVisible();
    await expect(page.getByText("We've sent a magic link to your email address. Click the link to log in.")).toBeVisible();
    expect(magicLinkKeyFor(fakeService.state, SEED_USERS.student.email)).toBeTruthy();
  });

  test("the landing page sends nothing until pressed, and one request for a double press", async ({ page, openApp, fakeService }) => {
    await openApp(`/magic-link?email=${encodeURIComponent(SEED_USERS.student.email)}`);
    await page.getByRole("button", { name: "Send magic link" }).click();
    await expect(page.getByRole("heading", { name: "Check your inbox" })).toBeVisible();
    const key = magicLinkKeyFor(fakeService.state, SEED_USERS.student.email) as string;

    fakeService.addFault({ path: "/auth/login-with-magic-link", delayMs: 500, times: 1 });
    await openApp(`/magic-link/${key}`);
    await expect(page.getByRole("heading", { name: "You're almost in" })).toBeVisible();
    await expect(page.getByRole("link", { name: "Open Desktop Application" })).toHaveAttribute("href", `vantrel://auth/magic?token=${key}`);
    expect(apiCalls(fakeService, "/auth/login-with-magic-link")).toHaveLength(0);

    const entriesOnLanding = await page.evaluate(() => history.length);
    await page.getByRole("button", { name: "Continue in browser" }).dblclick();
    await expect(page).toHaveURL(/\/dashboard$/);
    expect(apiCalls(fakeService, "/auth/login-with-magic-link")).toHaveLength(1);
    expect(pathOf(page)).toBe("/dashboard");
    // The one-time link left the history: the dashboard took its entry.
    expect(await page.evaluate(() => history.length)).toBe(entriesOnLanding);
  });

  test("a bad key keeps the page with its error", async ({ page, openApp }) => {
    await openApp("/magic-link/not-a-key");
    await page.getByRole("button", { name: "Continue in browser" }).click();
    await expect(page.getByRole("alert").filter({ hasText: "This link is invalid or has expired. Request a new one below." })).toBeVisible();
    await expect(page.getByText("Magic link login failed. Please try again.")).toBeVisible();
    expect(pathOf(page)).toBe("/magic-link/not-a-key");
  });
});

test.describe("a request the service refuses", () => {
  // Each page keeps its form, shows its own error line (and toast where it has one) and stays put.
  const cases = [
    {
      name: "sign-up",
      path: "/users",
      status: 409,
      async act(page: Page) {
        await page.getByPlaceholder("First name").fill("Ada");
        await page.getByPlaceholder("Last name").fill("Lovelace");
        await page.getByPlaceholder("name@example.com").fill("ada@example.com");
        await page.getByRole("combobox", { name: "Country" }).click();
        await page.getByRole("option", { name: "United Kingdom" }).click();
        await page.getByPlaceholder("Password", { exact: true }).fill("Abcdefg1!");
        await page.getByPlaceholder("Confirm password").fill("Abcdefg1!");
        await page.getByRole("button", { name: "Register" }).click();
      },
      start: "/signup",
      email: "ada@example.com",
      alert: "Could not create account. Please try again.",
      toast: "Could not create account. Please try again.",
    },
    {
      name: "forgotten password",
      path: "/auth/send-forgot-password-email",
      status: 500,
      async act(page: Page) {
        await page.getByPlaceholder("name@example.com").fill(SEED_USERS.student.email);
        await page.getByRole("button", { name: "Forgot password?" }).click();
      },
      start: "/login",
      email: SEED_USERS.student.email,
      alert: "Could not send password reset email. Please try again.",
      toast: "Could not send password reset email.",
    },
    {
      name: "magic-link request",
      path: "/auth/generate-magic-link",
      status: 503,
      async act(page: Page) {
        await page.getByRole("button", { name: "Send magic link" }).click();
      },
      start: `/magic-link?email=${encodeURIComponent(SEED_USERS.student.email)}`,
      email: SEED_USERS.student.email,
      alert: "Could not send magic link. Please try again.",
      toast: null,
    },
  ];

  for (const item of cases) {
    test(`${item.name}: the page keeps its form and says so`, async ({ page, openApp, fakeService }) => {
      fakeService.addFault({ path: item.path, status: item.status, times: 1 });
      await openApp(item.start);
      await item.act(page);
      await expect(page.getByRole("alert").filter({ hasText: item.alert })).toBeVisible();
      if (item.toast) await expect(page.locator("[data-sonner-toast]").filter({ hasText: item.toast })).toBeVisible();
      else await expect(page.locator("[data-sonner-toast]")).toHaveCount(0);
      await expect(page.getByPlaceholder("name@example.com")).toHaveValue(item.email);
      expect(apiCalls(fakeService, item.path)).toHaveLength(1);
      expect(pathOf(page)).toBe(item.start.split("?")[0]);
      expect(await page.evaluate(() => localStorage.getItem("accessToken"))).toBeNull();
    });
  }
});
