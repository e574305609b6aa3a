// The study assistant and the professional-notes dialog on the session page, in
// Chromium with the fake host and a fake microphone. The e2e build's conversation is the
// stand-in of session/assistant/testing, driven here through window.__vtFakeConversation; the
// page's clock is moved on by hand for the assistant's timers.
import type { Page } from "@playwright/test";
import { test } from "../support/fixtures.ts";
import { CHROMIUM_PATH } from "../support/paths.ts";
import { FIRST_PAINT_MS } from "../support/timeouts.ts";
import { addMediaSession, dockPlaybackBar, expect, settled, spacedWords } from "../session-page/support.ts";
import { signInToHost, viewerShown } from "../session-files/support.ts";
import type { FakeConversationControl } from "../../session/assistant/testing/fake-conversation.ts";

// Its screenshots are for looking at: backdrops are drawn as users see them.
test.use({ plainBackdrops: false });

test.describe.configure({ timeout: 120_000 });
test.use({
  desktopHost: true,
  launchOptions: { executablePath: CHROMIUM_PATH, args: ["--use-fake-ui-for-media-stream", "--use-fake-device-for-media-stream", "--use-angle=swiftshader", "--enable-unsafe-swiftshader"] },
});

type Fake = FakeConversationControl;
/** Runs `run` on the page's stand-in conversation control. */
const fake = <T>(page: Page, run: (control: Fake) => T): Promise<Awaited<T>> => page.evaluate(`(${run.toString()})(window.__vtFakeConversation)`) as Promise<Awaited<T>>;
test.beforeEach(({ fakeService, host }) => signInToHost(host!, fakeService));

const assistantPanel = (page: Page) => page.getByRole("region", { name: "Study assistant panel" });

/** Docks the bar, so that it leaves the tiles uncovered, and opens the panel with the bar's own button. */
async function openAssistant(page: Page) {
  await viewerShown(page);
  await dockPlaybackBar(page);
  const toggle = page.getByRole("button", { name: "Study Assistant", exact: true });
  await toggle.press("Enter");
  // The panel's first opening starts the orb's WebGL on Chromium's software renderer, which a
  // busy machine makes slow; the wait is as long as a first paint's.
  await expect(toggle).toHaveAttribute("aria-pressed", "true", { timeout: FIRST_PAINT_MS });
  return assistantPanel(page);
}

test("the assistant: start options, settling, messages, thinking, stored choices, a lost connection", async ({ page, openApp, fakeService }, testInfo) => {
  addMediaSession(fakeService, { id: "assist", title: "Cell division", words: spacedWords(10) });
  await page.clock.install();
  await page.setViewportSize({ width: 1280, height: 800 });
  await openApp("/session/assist");
  const panel = await openAssistant(page);
  // The start screen with its orb on a WebGL canvas.
  await expect(panel.getByText("Hi! I'm your study assistant. Let me know what you're looking for.")).toBeVisible();
  const voiceButton = panel.getByRole("button", { name: "Assistant voice: Iris" });
  await expect(voiceButton).toBeVisible();
  const canvas = panel.locator("[data-slot='assistant-orb'] canvas");
  await expect(canvas).toHaveCount(1);
  expect(await canvas.evaluate((element: HTMLCanvasElement) => element.width > 0 && element.height > 0)).toBe(true);
  await page.clock.runFor(1_000);
  await page.screenshot({ path: testInfo.outputPath("assistant-start-light.png") });

  // The voice chooser picks the agent's voice.
  await voiceButton.press("Enter");
  const chooser = page.getByRole("dialog", { name: "Choose a reading voice" });
  await chooser.getByRole("button", { name: "Select voice: Otto" }).press("Enter");
  await chooser.getByRole("button", { name: "Use Otto" }).press("Enter");
  await expect(chooser).toHaveCount(0);
  await expect(panel.getByRole("button", { name: "Assistant voice: Otto" })).toBeFocused();

  await panel.getByRole("button", { name: "Start conversation" }).press("Enter");
  await expect.poll(() => fake(page, (control) => control.starts.length)).toBe(1);
  const [start] = await fake(page, (control) => control.starts);
  expect(start).toMatchObject({ conversationToken: "agent-token-assist", connectionType: "webrtc", overrides: { tts: { voiceId: "agent-voice-otto" } } });
  expect(typeof start!.inputDeviceId === "string" && start!.inputDeviceId !== "").toBe(true);
  await fake(page, (control) => control.connect());
  await page.clock.runFor(500);
  await expect.poll(() => fake(page, (control) => control.calls.map((call) => call.name))).toEqual(expect.arrayContaining(["setMicMuted", "setVolume"]));
  expect(await fake(page, (control) => control.calls.filter((call) => call.name === "setVolume").map((call) => call.args[0]))).toEqual([{ volume: 0.5 }]);

  // Messages, line by line; a 2.1 s utterance shows thinking 1 s after it ends.
  await fake(page, (control) => control.message("ai", "Mitosis splits a cell.\n\nIt has four phases.\nProphase comes first."));
  await expect(panel.locator("li[data-role='agent']")).toHaveCount(3);
  await fake(page, (control) => control.vad(0.9));
  await page.clock.runFor(2_100);
  await fake(page, (control) => control.vad(0.1));
  await page.clock.runFor(1_000);
  await expect(panel.getByRole("status", { name: "Thinking" })).toBeVisible();
  await fake(page, (control) => (control.inputLevel = 180));
  await page.clock.runFor(100);
  await page.screenshot({ path: testInfo.outputPath("assistant-conversation-light.png") });
  await page.evaluate(() => document.documentElement.classList.add("dark"));
  await page.clock.runFor(100);
  await page.screenshot({ path: testInfo.outputPath("assistant-conversation-dark.png") });
  await page.evaluate(() => document.documentElement.classList.remove("dark"));
  await fake(page, (control) => control.message("ai", "Then metaphase."));
  await expect(panel.getByRole("status", { name: "Thinking" })).toHaveCount(0);

  // The disclaimer's dismissal and the talk preference are stored.
  await panel.getByRole("button", { name: "Close" }).press("Enter");
  await panel.getByRole("button", { name: "Mute assistant" }).press("Enter");
  expect(await page.evaluate(() => [localStorage.getItem("vt-ai-disclaimer-hidden"), localStorage.getItem("vt-agent-talk-preference")])).toEqual(["true", "mute"]);

  // An error loses the connection; Restart goes back to the start screen.
  await fake(page, (control) => control.error());
  await expect(panel.getByRole("alert")).toHaveText("Connection lost - try again soon.");
  await panel.getByRole("button", { name: "Restart" }).press("Enter");

  await expect(panel.getByRole("button", { name: "Start text-only conversation" })).toBeVisible();
});

test("the assistant pops out: main ends its conversation and shows the notice, the window converses, and it comes back", async ({ page, openApp, host, fakeService }, testInfo) => {
  // Two windows, each with its own assistant, and six pictures of one: slow on a busy machine.
  test.slow();
  addMediaSession(fakeService, { id: "assist-out", title: "Cell division", words: spacedWords(10) });
  await page.setViewportSize({ width: 1280, height: 800 });
  await openApp("/session/assist-out");
  const panel = await openAssistant(page);
  // A click waits for the start to be enabled (once the voices are in).
  await panel.getByRole("button", { name: "Start conversation" }).click();
  await expect.poll(() => fake(page, (control) => control.starts.length)).toBe(1);
  await fake(page, (control) => control.connect());
  await expect(panel.getByRole("button", { name: "End conversation" })).toBeVisible();

  // Out: the main window's conversation ends and its tile says where the assistant is.
  await page.getByRole("button", { name: "Open Study Assistant in separate window" }).click();
  await expect.poll(() => host!.createdWindows.map((window) => window.label)).toEqual(["panel-assist-out-assistant"]);
  expect(host!.createdWindows[0]!.options).toMatchObject({ url: "/popout/assist-out/assistant", title: "Study Assistant — Cell division" });
  await expect(page.getByText("Study Assistant is open in a separate window")).toBeVisible();
  await expect(assistantPanel(page)).toHaveCount(0);
  expect(await fake(page, (control) => control.calls.map((call) => call.name))).toContain("endSession");

  // The window runs an assistant of its own on this session's token.
  await expect.poll(() => host!.window("panel-assist-out-assistant") !== undefined).toBe(true);
  const popout = host!.window("panel-assist-out-assistant")!;
  await expect(popout.getByRole("heading", { level: 1, name: "Study Assistant" })).toBeVisible({ timeout: 60_000 });
  const outPanel = assistantPanel(popout);
  await expect(outPanel.getByRole("button", { name: "Assistant voice: Iris" })).toBeVisible();
  await outPanel.getByRole("button", { name: "Start text-only conversation" }).click();
  await expect.poll(() => fake(popout, (control) => control.starts)).toEqual([expect.objectContaining({ conversationToken: "agent-token-assist-out", connectionType: "webrtc" })]);
  await fake(popout, (control) => control.connect());
  await fake(popout, (control) => control.message("ai", "Mitosis splits a cell."));
  await expect(outPanel.locator("li[data-role='agent']")).toHaveText("Mitosis splits a cell.");
  await popout.bringToFront();
  for (const width of [1280, 800, 400]) {
    await popout.setViewportSize({ width, height: 800 });
    for (const theme of ["light", "dark"]) {
      await popout.evaluate((dark) => document.documentElement.classList.toggle("dark", dark), theme === "dark");
      await settled(popout);
      await popout.screenshot({ path: testInfo.outputPath(`assistant-popout-${width}-${theme}.png`) });
    }
  }
  await page.bringToFront();
  await page.screenshot({ path: testInfo.outputPath("assistant-popped-out-main-light.png") });

  // Back: the window closes and the main window's tile holds the start screen again.
  // The press closes the window it is in, which can end the driver's click before it returns.
  const closed = popout.waitForEvent("close");
  await popout
    .getByRole("button", { name: "Return to main window" })
    .click()
    .catch((error: unknown) => {
      if (!popout.isClosed()) throw error;
    });
  await closed;
  await expect(assistantPanel(page).getByRole("button", { name: "Start conversation" })).toBeVisible();
  await expect(page.getByText("Study Assistant is open in a separate window")).toHaveCount(0);
  expect(await fake(page, (control) => control.starts.length)).toBe(1);
});

test("the order dialog: one quote on opening, Confirm & Pay, the placed view; then Already requested", async ({ page, openApp, fakeService }, testInfo) => {
  addMediaSession(fakeService, { id: "order", title: "Cell division", durationMs: 90 * 60_000, words: spacedWords(6) });
  await page.setViewportSize({ width: 800, height: 800 });
  await openApp("/session/order");
  await viewerShown(page);
  const posts = () => fakeService.requests().filter((request) => request.method === "POST" && request.path === "/self/orders").length;

  const request = page.getByRole("button", { name: "Request Pro Notes" });
  await request.click();
  const dialog = page.locator("[data-slot='pro-notes-dialog']");
  await expect(dialog.getByRole("heading", { name: "Request Professional Notes" })).toBeVisible();
  await expect(dialog.getByText("Subtotal: $45 USD")).toBeVisible();
  await expect(dialog.getByText("Cost: $30 per hour × 01:30:00")).toBeVisible();
  expect(posts()).toBe(1);
  await page.screenshot({ path: testInfo.outputPath("order-form-light.png") });
  await dialog.getByRole("button", { name: "Confirm & Pay" }).click();
  await expect(dialog.getByText("Order placed!")).toBeVisible();
  await expect(dialog.getByText("Delivered within 48 hours")).toBeVisible();
  await page.evaluate(() => document.documentElement.classList.add("dark"));
  await page.screenshot({ path: testInfo.outputPath("order-placed-dark.png") });
  await dialog.getByRole("button", { name: "Close" }).click();
  await expect(dialog).toHaveCount(0);
  await expect(request).toBeFocused();

  // The service now holds a live order: the next opening's POST is refused, and says so calmly.
  for (const order of fakeService.state.sessions.find((item) => item.id === "order")!.orders) order.orderStatus = "pending-payment";
  const { ordersData } = await import("../../../testing/fake-service/features/orders.ts");
  ordersData(fakeService.state).orders.forEach((order) => (order.orderStatus = "in-progress"));
  await page.setViewportSize({ width: 400, height: 800 });
  await request.click();
  await expect(page.getByRole("dialog").getByText("Already requested")).toBeVisible();
  await expect(page.getByRole("dialog").getByRole("alert")).toHaveCount(0);
  await page.screenshot({ path: testInfo.outputPath("order-already-dark-400.png") });
  expect(posts()).toBe(2);
});

// On the page's own clock: the settling step's 500 ms passes by itself, and nothing here needs a
// timer moved on.
test("the assistant: a text-only conversation ends and Restart brings the start screen back; a new one starts; closing the panel ends it", async ({ page, openApp, fakeService }) => {
  addMediaSession(fakeService, { id: "again", title: "Cell division", words: spacedWords(10) });
  await page.setViewportSize({ width: 1280, height: 800 });
  await openApp("/session/again");
  const panel = await openAssistant(page);
  const calls = (name: string) => fake(page, (control) => control.calls).then((list) => list.filter((call) => call.name === name).map((call) => call.args[0]));

  // Text-only: once settled the microphone is muted and the agent silent.
  await panel.getByRole("button", { name: "Start text-only conversation" }).click();
  await expect.poll(() => fake(page, (control) => control.starts.length)).toBe(1);
  await fake(page, (control) => control.connect());
  await expect.poll(() => calls("setVolume")).toEqual([{ volume: 0 }]);
  expect(await calls("setMicMuted")).toEqual([true]);
  const input = panel.getByPlaceholder("Get quick answers from your study content…");
  await input.fill("What is mitosis?");
  await panel.getByRole("button", { name: "Send" }).click();
  await expect(panel.locator("li[data-role='user']")).toHaveText("What is mitosis?");
  await expect(input).toHaveValue("");
  expect(await calls("sendUserMessage")).toEqual(["What is mitosis?"]);
  await fake(page, (control) => control.message("ai", "Cell division."));
  await expect(panel.locator("li[data-role='agent']")).toHaveText("Cell division.");

  // Ending keeps the messages; Restart clears them and shows the start screen.
  await panel.getByRole("button", { name: "End conversation" }).click();
  await expect(panel.getByText("Conversation ended.")).toBeVisible();
  await expect(panel.locator("li[data-role]")).toHaveCount(2);
  expect(await calls("endSession")).toHaveLength(1);
  await panel.getByRole("button", { name: "Restart" }).click();
  await expect(panel.getByText("Hi! I'm your study assistant. Let me know what you're looking for.")).toBeVisible();
  await expect(panel.locator("li[data-role]")).toHaveCount(0);
  await expect(panel.getByText("Conversation ended.")).toHaveCount(0);

  // A voice conversation starts after it, on a token of its own request.
  await panel.getByRole("button", { name: "Start conversation" }).click();
  await expect.poll(() => fake(page, (control) => control.starts.length)).toBe(2);
  await fake(page, (control) => control.connect());
  await expect(panel.getByRole("button", { name: "Switch to text" })).toBeVisible();
  await expect.poll(() => calls("setMicMuted")).toEqual([true, false]);
  expect(fakeService.requests().filter((request) => request.path === "/self/agents/again")).toHaveLength(2);

  // Closing the panel mid-conversation ends it; opened again it holds the start screen.
  const toggle = page.getByRole("button", { name: "Study Assistant", exact: true });
  await toggle.click();
  await expect(assistantPanel(page)).toHaveCount(0);
  await expect.poll(() => calls("endSession")).toHaveLength(2);
  await toggle.click();
  await expect(assistantPanel(page).getByRole("button", { name: "Start conversation" })).toBeVisible({ timeout: FIRST_PAINT_MS });
  await expect(assistantPanel(page).locator("li[data-role]")).toHaveCount(0);
  expect(await fake(page, (control) => control.starts.length)).toBe(2);
});

test.describe("an organisation's user orders under its terms", () => {
  const ORG_STUDENT = "user-org-student";
  const cases = [
    { name: "a 12 h setting fixes express", hours: 12, heading: "Turnaround time (set by your organization)", enabled: ["24 hours"], pressed: "24 hours", choose: null },
    { name: "no setting leaves either", hours: null, heading: "Turnaround time", enabled: ["48 hours", "24 hours"], pressed: "48 hours", choose: "24 hours" },
  ] as const;
  for (const item of cases) {
    test(`${item.name}: the turnaround, Paid by Organization, Place Order`, async ({ page, openApp, fakeService, host }, testInfo) => {
      if (item.hours !== null) fakeService.state.findUser(ORG_STUDENT)!.meta.korrinthAdmin!.services!.summary_notes!.turnaround_time = item.hours;
      signInToHost(host!, fakeService, ORG_STUDENT);
      addMediaSession(fakeService, { id: "org-order", title: "Cell division", userId: ORG_STUDENT, durationMs: 90 * 60_000, words: spacedWords(6) });
      await page.setViewportSize({ width: 800, height: 800 });
      await openApp("/session/org-order");
      await viewerShown(page);
      await page.getByRole("button", { name: "Request Pro Notes" }).click();
      const dialog = page.locator("[data-slot='pro-notes-dialog']");
      const group = dialog.getByRole("group", { name: item.heading, exact: true });
      await expect(group).toBeVisible();
      for (const hours of ["48 hours", "24 hours"]) {
        const button = group.getByRole("button", { name: new RegExp(`^${hours}`) });
        await expect(button)[item.enabled.includes(hours as never) ? "toBeEnabled" : "toBeDisabled"]();
        await expect(button).toHaveAttribute("aria-pressed", String(hours === item.pressed));
      }
      await expect(dialog.getByText("Paid by Organization")).toBeVisible();
      // An organisation's user is not quoted on opening: the order is placed on confirming.
      const posts = () => fakeService.requests().filter((request) => request.method === "POST" && request.path === "/self/orders");
      expect(posts()).toHaveLength(0);
      if (item.choose) {
        await group.getByRole("button", { name: new RegExp(`^${item.choose}`) }).click();
        await expect(group.getByRole("button", { name: new RegExp(`^${item.choose}`) })).toHaveAttribute("aria-pressed", "true");
      }
      await page.screenshot({ path: testInfo.outputPath("org-order-form-light.png") });
      await page.evaluate(() => document.documentElement.classList.add("dark"));
      await settled(page);
      await page.screenshot({ path: testInfo.outputPath("org-order-form-dark.png") });
      await dialog.getByRole("button", { name: "Place Order" }).click();
      await expect(dialog.getByText("Order placed!")).toBeVisible();
      await expect(dialog.getByText("Delivered within 24 hours")).toBeVisible();
      expect(posts().map((request) => request.body)).toEqual([{ orderType: "pro-notes", uploadId: "org-order-upload", turnaroundTime: "24hours" }]);
    });
  }
});
