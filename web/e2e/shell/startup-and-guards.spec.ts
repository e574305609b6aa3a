import { test } from "../support/fixtures.ts";
import { expect, pathOf, seedStoredSignIn } from "./support.ts";

test.describe("start-up", () => {
  test("without a stored sign-in the loading screen gives way to the welcome page", async ({ page, openApp }) => {
    await page.addInitScript(() => {
      const marks = ((window as unknown as { __loading: string[] }).__loading = [] as string[]);
      new MutationObserver(() => {
        const status = document.querySelector('[role="status"][aria-label="Loading"]');
        if (status && marks.length === 0) marks.push(status.textContent ?? "");
      }).observe(document, { childList: true, subtree: true });
    });
    await openApp("/");
    await expect(page.getByRole("heading", { name: "Welcome to Vantrel" })).toBeVisible();
    await expect(page.getByTestId("welcome-login")).toHaveAttribute("href", "/login");
    await expect(page.getByRole("status", { name: "Loading" })).toHaveCount(0);
    expect(await page.evaluate(() => (window as unknown as { __loading: string[] }).__loading)).toEqual(["Loading..."]);
    expect(pathOf(page)).toBe("/");
    await expect(page).toHaveTitle("Vantrel");
  });

  test("with a stored sign-in no guest page is ever drawn", async ({ page, openApp, fakeService }) => {
    await seedStoredSignIn(page, fakeService, "student");
    // Record every guest page that reaches the document, however briefly.
    await page.addInitScript(() => {
      const seen: string[] = [];
      (window as unknown as { __guestSeen: string[] }).__guestSeen = seen;
      new MutationObserver(() => {
        if (document.querySelector('[data-slot="welcome-shell"], [data-slot="auth-page-shell"]')) seen.push(location.pathname);
      }).observe(document, { childList: true, subtree: true });
    });
    await openApp("/dashboard");
    await expect(page.getByRole("main", { name: "Dashboard" })).toBeVisible();
    await expect(page).toHaveTitle("Dashboard - Vantrel");
    expect(await page.evaluate(() => (window as unknown as { __guestSeen: string[] }).__guestSeen)).toEqual([]);
  });
});

test.describe("guards", () => {
  const cases: { name: string; who: "student" | "instructor" | "noteTaker" | null; open: string; lands: string }[] = [
    { name: "signed out, a signed-in screen", who: null, open: "/dashboard", lands: "/" },
    { name: "signed out, a pop-out panel", who: null, open: "/popout/s/notes", lands: "/" },
    { name: "signed out, the podium", who: null, open: "/instructorpodium", lands: "/" },
    { name: "signed in, the login page", who: "student", open: "/login", lands: "/dashboard" },
    { name: "signed in, the welcome page", who: "student", open: "/", lands: "/dashboard" },
    { name: "a non-instructor on the podium", who: "student", open: "/instructorpodium", lands: "/dashboard" },
    { name: "an instructor on the podium", who: "instructor", open: "/instructorpodium", lands: "/instructorpodium" },
    { name: "a note-taker on the archive", who: "noteTaker", open: "/archive", lands: "/notetaker-dashboard" },
    { name: "a note-taker on a session", who: "noteTaker", open: "/session/abc", lands: "/session/abc" },
    { name: "a note-taker on a captioner review", who: "noteTaker", open: "/captioner/abc/review", lands: "/captioner/abc/review" },
  ];
  for (const { name, who, open, lands } of cases) {
    test(name, async ({ page, openApp, fakeService }) => {
      if (who) await seedStoredSignIn(page, fakeService, who);
      await openApp(open);
      await expect.poll(() => pathOf(page)).toBe(lands);
      await expect(page.getByRole("status", { name: "Loading" })).toHaveCount(0);
    });
  }

  test("the public caption view opens for anyone, without a layout, and only for a session UUID", async ({ page, openApp }) => {
    const join = "/join/3c1f6a52-8a4e-4c1b-9d1e-6f2a7b8c9d01";
    await openApp(join);
    await expect(page.getByText("Vantrel — Live Captions")).toBeVisible();
    expect(pathOf(page)).toBe(join);
    await expect(page.getByRole("navigation")).toHaveCount(0);
    await openApp("/join/x");
    await expect(page.getByText("Not Found")).toBeVisible();
  });

  test("an unknown path shows Not Found and stays, signed in or not", async ({ page, openApp, fakeService }) => {
    await openApp("/nope");
    await expect(page.getByText("Not Found")).toBeVisible();
    expect(pathOf(page)).toBe("/nope");
    await seedStoredSignIn(page, fakeService, "student");
    await page.reload();
    await expect(page.getByText("Not Found")).toBeVisible();
    expect(pathOf(page)).toBe("/nope");
  });
});

test.describe("search values and titles", () => {
  const emails = [
    { query: "?email=42", shown: "" },
    { query: "?email=a@b.co", shown: "a@b.co" },
    { query: "", shown: "" },
  ];
  for (const { query, shown } of emails) {
    test(`magic-link page with "${query}"`, async ({ page, openApp }) => {
      await openApp(`/magic-link${query}`);
      await expect(page.getByPlaceholder("name@example.com")).toHaveValue(shown);
      await expect(page).toHaveTitle("Check Your Inbox - Vantrel");
    });
  }

  test("signed-in titles follow the route", async ({ page, openApp, fakeService }) => {
    await seedStoredSignIn(page, fakeService, "student");
    await openApp("/folders");
    await expect(page.getByRole("main", { name: "Vantrel" })).toBeVisible();
    await expect(page).toHaveTitle("Vantrel");
    await page.getByRole("navigation", { name: "Site navigation" }).getByRole("button", { name: "Archive" }).click();
    await expect(page).toHaveTitle("Archive - Vantrel");
    await expect(page.getByRole("main", { name: "Archive" })).toBeFocused();
  });

  for (const [path, title] of [
    ["/login", "Log In - Vantrel"],
    ["/signup", "Sign Up - Vantrel"],
  ] as const) {
    test(`${path} is titled "${title}"`, async ({ page, openApp }) => {
      await openApp(path);
      await expect(page).toHaveTitle(title);
    });
  }
});
