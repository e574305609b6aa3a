// The settings dialog in the running interface: its frame, the account changes against the fake
// service, the preferences taking effect at once, the desktop host's extras, and screenshots.
import { SEED_PASSWORD } from "../../../testing/fake-service/index.ts";
import { EXPECT_MS } from "../support/timeouts.ts";
import { signInOnHost } from "../updater/support.ts";
import { choose, expect, openSettingsOn, openSignedIn, pickOption, settingsDialog, student, SUPPORT_CHAT, SUPPORT_EMAIL, test } from "./support.ts";

// Its screenshots are for looking at: backdrops are drawn as users see them.
test.use({ plainBackdrops: false });

test("the frame: requested tab, the account tab by default, the tour's lock, focus back, the narrow select, replaying the tour", async ({ page, fakeService, openHarness }) => {
  await page.setViewportSize({ width: 1280, height: 800 });
  await openSignedIn(page, fakeService, openHarness, "/profile");
  const dialog = settingsDialog(page);

  await openSettingsOn(page, "shortcuts");
  await expect(dialog.getByRole("heading", { name: "Keyboard Shortcuts" })).toBeVisible();
  await expect(dialog.locator('[data-tour="settings-tab-shortcuts"]')).toHaveAttribute("aria-current", "page");
  await expect(dialog.getByRole("contentinfo")).toHaveText("v2.1.0");
  // Keys read as this platform names them; sequences as separate caps.
  const searchRow = dialog.getByRole("region", { name: "Dashboard" }).locator('[data-slot="shortcut-row"]').nth(1);
  await expect(searchRow.locator("kbd")).toHaveText(["Ctrl+K"]);
  const settingsRow = dialog.getByRole("region", { name: "Navigation" }).locator('[data-slot="shortcut-row"]', { hasText: "Open Settings" });
  await expect(settingsRow.locator("kbd")).toHaveText(["G", "S"]);
  await expect(settingsRow).toContainText("then");
  await expect(dialog.getByRole("region", { name: "Display" })).toHaveCount(0);
  await page.keyboard.press("Escape");
  await expect(dialog).toHaveCount(0);

  // From the sidebar by keyboard: the account tab, and the focus back on the entry when closed.
  const entry = page.locator('[data-tour="sidebar-settings"]');
  // The closed dialog hands the focus back on a timer of its own, which a loaded machine can
  // run after this test's focus: focus the entry until it keeps it.
  await expect(async () => {
    await entry.focus();
    await page.evaluate(() => new Promise((resolve) => setTimeout(resolve, 50)));
    expect(await entry.evaluate((element) => element === document.activeElement)).toBe(true);
  }).toPass({ timeout: EXPECT_MS });
  await page.keyboard.press("Enter");
  await expect(dialog.getByRole("heading", { name: "Profile" })).toBeVisible();
  await expect(dialog.locator('[aria-current="page"]')).toHaveAttribute("data-tour", "settings-tab-account");
  await page.keyboard.press("Escape");
  await expect(dialog).toHaveCount(0);
  await expect(entry).toBeFocused();

  // While the tour runs only the close button closes it (a tour waiting, hidden, for its page).
  await page.evaluate(() => window.__vtApp.onboarding.setState({ running: true, moduleRoute: "/archive", stepIndex: 1 }));
  await entry.click();
  await expect(dialog).toBeVisible();
  await page.keyboard.press("Escape");
  await page.mouse.click(5, 790);
  await expect(dialog).toBeVisible();
  await dialog.getByRole("button", { name: "Close settings" }).click();
  await expect(dialog).toHaveCount(0);
  await page.evaluate(() => window.__vtApp.onboarding.setState({ running: false }));

  // Below the medium width a select of the tabs replaces the column.
  await page.setViewportSize({ width: 700, height: 800 });
  await openSettingsOn(page, null);
  await expect(dialog.locator('[data-tour="settings-tab-support"]')).toBeHidden();
  await dialog.getByRole("combobox", { name: "Settings" }).selectOption("support");
  await dialog.getByRole("button", { name: "Replay the tour" }).click();
  await expect(dialog).toHaveCount(0);
  await expect.poll(() => new URL(page.url()).pathname).toBe("/dashboard");
  expect(await page.evaluate(() => window.__vtApp.onboarding.getState())).toMatchObject({ running: true, stepIndex: 0, completed: false });
});

test("account: the country saved to the server and kept after a reload; the password refusals' texts", async ({ page, fakeService, openHarness }) => {
  student(fakeService).location = "";
  await openSignedIn(page, fakeService, openHarness, "/profile");
  await openSettingsOn(page, "account");
  const dialog = settingsDialog(page);
  await expect(dialog.getByLabel("First name")).toHaveValue("Sam");
  await expect(dialog.getByLabel("First name")).toBeDisabled();

  await expect(dialog.getByRole("button", { name: "Save" })).toHaveCount(0);
  await dialog.getByRole("combobox", { name: "Location" }).click();
  await pickOption(page, "United States");
  await dialog.getByRole("button", { name: "Save" }).click();
  await expect(page.getByText("Location updated.")).toBeVisible();
  await expect(dialog.getByRole("button", { name: "Save" })).toHaveCount(0);
  const sent = fakeService.requests().filter((entry) => entry.method === "PUT" && entry.path === "/self");
  expect(sent.map((entry) => entry.body)).toEqual([{ location: "US" }]);
  await page.keyboard.press("Escape");
  const location = page.getByRole("region", { name: "Account" }).getByText("Location", { exact: true }).locator("xpath=following-sibling::dd");
  await expect(location).toHaveText("US");
  await page.reload();
  await expect(location).toHaveText("US");

  await openSettingsOn(page, "account");
  const [current, next, confirmation] = ["Current password *", "New password *", "Confirm new password *"].map((label) => dialog.getByLabel(label, { exact: true }));
  await current!.fill(SEED_PASSWORD);
  await next!.fill("a-new-password");
  await confirmation!.fill("a-new-passwore");
  await expect(dialog.getByRole("alert")).toHaveText("New passwords don't match.");
  const submit = dialog.getByRole("button", { name: "Change password" });
  await expect(submit).toBeDisabled();
  await confirmation!.fill("a-new-password");
  for (const [status, body, text] of [
    [403, undefined, "Your current password is incorrect."],
    [429, { message: "" }, "Too many attempts. Please wait and try again."],
    [400, { message: "Too short" }, "Too short"],
    [400, { message: "<img src=x onerror=alert(1)>" }, "<img src=x onerror=alert(1)>"],
    [502, undefined, "API error 502"],
  ] as const) {
    fakeService.addFault({ method: "PUT", path: "/self/password", status, ...(body ? { body } : { emptyBody: true }), times: 1 });
    await submit.click();
    await expect(page.getByText(text, { exact: true })).toBeVisible();
    await expect(current!).toHaveValue(SEED_PASSWORD);
  }
  await expect(page.locator("img[src=x]")).toHaveCount(0);
  await submit.click();
  await expect(page.getByText("Password changed successfully.")).toBeVisible();
  for (const input of [current!, next!, confirmation!]) await expect(input).toHaveValue("");
});

test("customisation: theme, date format, reading sizes and bullets, language, and the reading voice of an open session", async ({ page, fakeService, openHarness }) => {
  student(fakeService).location = "CA";
  await page.emulateMedia({ colorScheme: "light" });
  await page.addInitScript(() => {
    if (!localStorage.getItem("vt-reading-voice")) localStorage.setItem("vt-reading-voice", JSON.stringify({ state: { voiceByLanguage: { "en-US": "voice-ava" } }, version: 1 }));
  });
  await openSignedIn(page, fakeService, openHarness, "/profile");
  const dialog = settingsDialog(page);
  const html = page.locator("html");
  await openSettingsOn(page, "customisation");
  await expect(dialog.getByText("Reading Voice")).toHaveCount(0);
  await expect(dialog.getByText("App Zoom")).toHaveCount(0);

  await dialog.getByRole("button", { name: /^Dark/ }).click();
  await expect(html).toHaveClass(/\bdark\b/);
  expect(await page.evaluate(() => localStorage.getItem("vt-theme"))).toBe("dark");
  await dialog.getByRole("button", { name: /^System/ }).click();
  await expect(html).not.toHaveClass(/\bdark\b/);
  await page.emulateMedia({ colorScheme: "dark" });
  await expect(html).toHaveClass(/\bdark\b/);
  await page.emulateMedia({ colorScheme: "light" });
  await expect(html).not.toHaveClass(/\bdark\b/);

  await expect(dialog.getByRole("combobox", { name: "Date format" })).toHaveText("Automatic YYYY-MM-DD");
  await choose(page, "Date format", "MMM DD, YYYY Apr 06, 2026");
  const rootStyle = (name: string) => page.evaluate((property) => document.documentElement.style.getPropertyValue(property), name);
  await choose(page, "Text size", "Extra large");
  await expect.poll(() => rootStyle("--reading-scale")).toBe("1.5");
  await choose(page, "Bullet point style", /Dash/);
  await expect.poll(() => Promise.all([rootStyle("--bullet-marker"), rootStyle("--bullet-glyph")])).toEqual(["none", '"–  "']);
  await page.keyboard.press("Escape");
  const memberSince = page.getByRole("region", { name: "Account" }).getByText("Member since", { exact: true }).locator("xpath=following-sibling::dd");
  await expect(memberSince).toHaveText(/^[A-Z][a-z]{2} \d{2}, \d{4}, /);

  // The reading voice once a session's upload is open: the chosen voice, one sample per press.
  await page.evaluate(() => window.__vtApp.uiPreferences.getState().setCurrentSessionUploadId("upload-1"));
  await openSettingsOn(page, "customisation");
  await expect(dialog.locator('[data-slot="reading-voice-name"]')).toHaveText("Ava");
  await expect(dialog.getByText("Default for English (US)")).toBeVisible();
  const preview = dialog.getByRole("button", { name: "Preview voice" });
  await preview.click();
  await expect(preview).toHaveAttribute("aria-pressed", "true");
  await preview.click();
  await expect(preview).toHaveAttribute("aria-pressed", "false");
  expect(fakeService.requests().filter((entry) => /^\/self\/voices\/voice-ava\/sample\/\d+$/.test(entry.path))).toHaveLength(1);
  // Another voice through the chooser becomes the one in effect.
  await dialog.getByRole("button", { name: "Change voice" }).click();
  const chooser = page.getByRole("dialog", { name: "Choose a reading voice" });
  await chooser.getByRole("button", { name: "Select voice: Leo" }).click();
  await chooser.getByRole("button", { name: "Use Leo" }).click();
  await expect(chooser).toHaveCount(0);
  await expect(dialog.locator('[data-slot="reading-voice-name"]')).toHaveText("Leo");
  expect(await page.evaluate(() => JSON.parse(localStorage.getItem("vt-reading-voice") ?? "{}").state?.voiceByLanguage)).toEqual({ "en-US": "voice-leo" });
  await dialog.getByRole("button", { name: "Shortcuts" }).click();
  fakeService.addFault({ method: "GET", path: "/self/uploads/upload-1/voices/list", status: 503, times: 1 });
  await dialog.getByRole("button", { name: "Customization" }).click();
  await expect(dialog.locator('[data-slot="reading-voice-name"]')).toHaveText("Default voice");

  await choose(page, "Display language", /Norwegian/);
  // Every text at once, the dialog's own name included.
  const norwegian = page.getByRole("dialog", { name: "Innstillinger" });
  await expect(norwegian.locator('[data-tour="settings-tab-account"]')).toHaveText("Konto");
  await expect(norwegian.getByRole("button", { name: "Tilpasning" })).toHaveAttribute("aria-current", "page");
  expect(JSON.parse((await page.evaluate(() => localStorage.getItem("vt-ui")))!).state).toMatchObject({ displayLanguage: "nb-NO", dateFormat: "MMM DD, YYYY", textSize: "x-large", bulletStyle: "dash" });
});

test.describe("in the desktop host", () => {
  test.use({ desktopHost: true });

  test("the zoom row reaches the web view, contact links reach the opener once each, and the Display keys are listed", async ({ page, host, fakeService, openHarness }) => {
    host!.handle("plugin:opener|open_url", () => null);
    host!.handle("plugin:webview|set_webview_zoom", () => null);
    signInOnHost(host!, fakeService);
    await openHarness();
    await expect(page.locator("#main-content")).toBeVisible();
    const dialog = settingsDialog(page);

    await openSettingsOn(page, "customisation");
    await choose(page, "App zoom", "125%");
    await expect.poll(() => host!.callsOf("plugin:webview|set_webview_zoom").map((call) => call.args).at(-1)).toEqual({ scaleFactor: 1.25 });

    await dialog.getByRole("button", { name: "Support" }).click();
    await dialog.getByRole("link", { name: "Click here to chat with support" }).click();
    await dialog.getByRole("link", { name: SUPPORT_EMAIL }).click();
    await dialog.getByRole("link", { name: "+1 (555) 010-0199" }).click();
    await expect.poll(() => host!.callsOf("plugin:opener|open_url").map((call) => call.args)).toEqual([{ url: SUPPORT_CHAT }, { url: `mailto:${SUPPORT_EMAIL}` }, { url: "tel:+15550100199" }]);

    await dialog.getByRole("button", { name: "Shortcuts" }).click();
    await expect(dialog.getByRole("region", { name: "Display" }).locator("kbd")).toHaveText(["Ctrl++", "Ctrl+-", "Ctrl+0"]);
  });
});

test("every tab, light and dark, at three widths", async ({ page, fakeService, openHarness }, testInfo) => {
  test.slow(); // thirty screenshots on a busy machine
  await page.setViewportSize({ width: 1280, height: 800 });
  await openSignedIn(page, fakeService, openHarness);
  await openSettingsOn(page, null);
  const dialog = settingsDialog(page);
  await expect(dialog).toBeVisible();
  for (const theme of ["light", "dark"] as const) {
    // The document reads the system's scheme when it loads; the theme cards follow it while shown.
    await page.emulateMedia({ colorScheme: theme });
    await page.evaluate((dark) => document.documentElement.classList.toggle("dark", dark), theme === "dark");
    for (const tab of ["account", "support", "customisation", "shortcuts", "whats-new"]) {
      for (const width of [1280, 800, 400]) {
        await page.setViewportSize({ width, height: 800 });
        if (width < 768) await dialog.getByRole("combobox", { name: "Settings" }).selectOption(tab);
        else await dialog.locator(`[data-tour="settings-tab-${tab}"]`).click();
        await page.screenshot({ path: testInfo.outputPath(`settings-${tab}-${theme}-${width}.png`) });
      }
    }
  }
});
