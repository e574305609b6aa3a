// The update banner in the main window of the fake host: the offer after start, the refusal while
// recording, the download's progress and its announcements, failure, retry and dismissal, and the
// mirror of the recording flag.
import type { Page } from "@playwright/test";
import type { FakeDesktopHost } from "../../../testing/fake-host/index.ts";
import type { FakeService } from "../../../testing/fake-service/index.ts";
import { announced, expect, recordAnnouncements, setRecording, signInOnHost, test } from "./support.ts";

test.use({ desktopHost: true });

const NOTES =
  "This release brings a new recorder with a live level meter, faster uploads over slow connections, a quieter dashboard, " +
  "keyboard shortcuts for every panel of the session page, and many smaller fixes that testers asked for over the summer.";
const OFFERED = "Update available (v2.3.0)";

const progress = (downloaded: unknown, total: unknown = 2000) => ({ downloaded, total });

/** Signed in at the dashboard with 2.3.0 offered and the five seconds passed. */
async function openWithOffer(page: Page, host: FakeDesktopHost<Page>, fakeService: FakeService, openHarness: () => Promise<void>) {
  host.updater.available = { version: "2.3.0", notes: NOTES };
  signInOnHost(host, fakeService);
  await recordAnnouncements(page);
  await page.clock.install();
  await openHarness();
  await expect(page.locator("#main-content")).toBeVisible();
  await page.clock.fastForward(5_000);
  const banner = page.getByRole("region", { name: OFFERED });
  await expect(banner).toBeVisible();
  return banner;
}

test("five seconds after start the offer shows with its notes cut to two lines, and is announced", async ({ page, host, fakeService, openHarness }) => {
  const banner = await openWithOffer(page, host!, fakeService, openHarness);
  const notes = banner.getByText(NOTES);
  const box = await notes.evaluate((element) => ({
    lines: element.getBoundingClientRect().height / parseFloat(getComputedStyle(element).lineHeight),
    cut: element.scrollHeight > element.clientHeight,
  }));
  expect(box.cut).toBe(true);
  expect(box.lines).toBeCloseTo(2, 0);
  await expect(banner.getByRole("button", { name: "Download & Restart" })).not.toHaveAttribute("aria-disabled");
  expect(await announced(page)).toContain(`polite: ${OFFERED}`);
  expect(host!.callsOf("check_for_update")).toHaveLength(1);
});

test("while recording the install button is marked disabled, described by the note, and sends nothing", async ({ page, host, fakeService, openHarness }) => {
  const banner = await openWithOffer(page, host!, fakeService, openHarness);
  await setRecording(page, true);
  const install = banner.getByRole("button", { name: "Download & Restart" });
  await expect(install).toHaveAttribute("aria-disabled", "true");
  await expect(install).toHaveAccessibleDescription("Finish your recording before updating.");
  await install.focus();
  await page.keyboard.press("Enter");
  await install.click({ force: true });
  await expect(banner.getByRole("progressbar")).toHaveCount(0);
  expect(host!.callsOf("install_update")).toEqual([]);

  await setRecording(page, false);
  await expect(install).not.toHaveAttribute("aria-disabled");
  await expect(banner.getByText("Finish your recording before updating.")).toHaveCount(0);
});

test("progress: milestones announced once each, whole per cents shown, malformed events ignored, capped at 100", async ({ page, host, fakeService, openHarness }) => {
  const banner = await openWithOffer(page, host!, fakeService, openHarness);
  host!.updater.holdInstall();
  await banner.getByRole("button", { name: "Download & Restart" }).click();
  const bar = banner.getByRole("progressbar", { name: "Downloading…" });
  await expect(bar).toHaveAttribute("aria-valuetext", "Preparing download");
  await expect(banner.getByRole("button", { name: "Downloading…" })).toHaveAttribute("aria-disabled", "true");

  const emit = (payload: unknown) => host!.emitTo("main", "vt:update-progress", payload);
  const percentText = banner.getByText(/^\d+%$/);
  await emit(progress(400));
  await expect(percentText).toHaveText("20%");
  await emit(progress(1100));
  await expect(percentText).toHaveText("55%");
  await expect(bar).toHaveAttribute("aria-valuetext", "55 percent downloaded");
  await emit(progress(1105)); // the same whole per cent
  for (const malformed of [progress(-1), progress("1900"), progress(Number.NaN), progress(1900, Number.POSITIVE_INFINITY), { downloaded: 1900 }, null]) {
    await emit(malformed);
  }
  await expect(percentText).toHaveText("55%");
  await emit(progress(1600));
  await expect(percentText).toHaveText("80%");
  await emit(progress(5000));
  await expect(percentText).toHaveText("100%");
  await expect(bar).toHaveAttribute("aria-valuenow", "100");

  // Escape while downloading leaves the banner where it is.
  await banner.getByRole("button", { name: "Dismiss update notification" }).focus();
  await page.keyboard.press("Escape");
  await expect(banner).toBeVisible();

  expect((await announced(page)).filter((line) => line !== `polite: ${OFFERED}`)).toEqual([
    "assertive: Downloading the update. The app will restart when it is ready.",
    "polite: 50 percent downloaded",
    "polite: 75 percent downloaded",
  ]);
});

test("a failed install offers a retry that starts the milestones afresh; an unknown size shows an indeterminate bar", async ({ page, host, fakeService, openHarness }) => {
  const banner = await openWithOffer(page, host!, fakeService, openHarness);
  const emit = (payload: unknown) => host!.emitTo("main", "vt:update-progress", payload);
  host!.updater.installError = "network";
  host!.updater.holdInstall();
  await banner.getByRole("button", { name: "Download & Restart" }).click();
  await emit(progress(1100));
  await expect(banner.getByText("55%")).toBeVisible();
  host!.updater.releaseInstall();
  await expect(banner.getByText("The update could not be installed. Please try again.")).toBeVisible();
  await expect(banner.getByRole("progressbar")).toHaveCount(0);

  host!.updater.holdInstall();
  await banner.getByRole("button", { name: "Try again" }).click();
  await emit(progress(10, null));
  const bar = banner.getByRole("progressbar", { name: "Downloading…" });
  await expect(bar).toHaveAttribute("aria-valuetext", "Preparing download");
  await expect(bar).not.toHaveAttribute("aria-valuenow");
  await expect(banner.getByText(/%$/)).toHaveCount(0);
  await emit(progress(1100));
  await expect(banner.getByText("55%")).toBeVisible();
  host!.updater.releaseInstall();
  await expect(banner.getByRole("button", { name: "Try again" })).toBeVisible();

  expect((await announced(page)).filter((line) => line.includes("percent") || line.includes("could not"))).toEqual([
    "polite: 50 percent downloaded",
    "assertive: The update could not be installed. Please try again.",
    "polite: 50 percent downloaded",
    "assertive: The update could not be installed. Please try again.",
  ]);
  expect(host!.callsOf("install_update").map((entry) => entry.outcome)).toEqual(["error", "error"]);
});

test("dismissing moves the focus to the content and the banner stays away until a reload", async ({ page, host, fakeService, openHarness }) => {
  const banner = await openWithOffer(page, host!, fakeService, openHarness);
  await banner.getByRole("button", { name: "Download & Restart" }).focus();
  await page.keyboard.press("Escape");
  await expect(banner).toHaveCount(0);
  await expect(page.locator("#main-content")).toBeFocused();
  await page.clock.fastForward(60_000);
  await expect(banner).toHaveCount(0);
  expect(host!.callsOf("check_for_update")).toHaveLength(1);

  await page.reload();
  await expect(page.locator("#main-content")).toBeVisible();
  await page.clock.fastForward(5_000);
  await expect(banner).toBeVisible();
  await banner.getByRole("button", { name: "Dismiss update notification" }).click();
  await expect(banner).toHaveCount(0);
  await expect(page.locator("#main-content")).toBeFocused();
});

test("the mirror tells the host at start and on each change of recording, not on other changes", async ({ page, host, openHarness }) => {
  await openHarness();
  await expect.poll(() => host!.callsOf("set_recording_active").length).toBe(1);
  await setRecording(page, true);
  await page.evaluate(() => {
    const store = window.__vtApp.recordingActivity.getState();
    store.updateState("paused");
    store.setElapsedSeconds(42);
    store.updateTitle("Renamed");
  });
  await setRecording(page, false);
  await expect.poll(() => host!.callsOf("set_recording_active").map((entry) => entry.args.active)).toEqual([false, true, false]);
  expect(host!.updater.recordingActive).toBe(false);
});

test.describe("in a pop-out window", () => {
  test.use({ desktopHost: { windowLabel: "panel-x" } });

  test("no check is made and the mirror's refused call changes nothing else", async ({ page, host, openHarness }) => {
    host!.updater.available = { version: "2.3.0", notes: NOTES };
    const pageErrors: Error[] = [];
    page.on("pageerror", (error) => pageErrors.push(error));
    await page.clock.install();
    await openHarness();
    await page.clock.fastForward(5_000);
    await expect.poll(() => host!.callsOf("set_recording_active").map(({ args, outcome, error }) => ({ args, outcome, error }))).toEqual([
      { args: { active: false }, outcome: "error", error: "This command may only be invoked from the 'main' window, not 'panel-x'." },
    ]);
    expect(host!.callsOf("check_for_update")).toEqual([]);
    await expect(page.getByRole("region", { name: OFFERED })).toHaveCount(0);
    await expect(page.getByRole("heading", { level: 1 })).toBeVisible();
    expect(pageErrors).toEqual([]);
  });
});

test("a failed check shows no banner", async ({ page, host, openHarness }) => {
  host!.updater.checkError = "network";
  await page.clock.install();
  await openHarness();
  await page.clock.fastForward(5_000);
  await expect.poll(() => host!.callsOf("check_for_update").map((entry) => entry.outcome)).toEqual(["error"]);
  await page.clock.fastForward(60_000);
  await expect(page.getByRole("region", { name: /Update available/ })).toHaveCount(0);
  expect(host!.callsOf("check_for_update")).toHaveLength(1);
});

test.describe("in a plain browser", () => {
  test.use({ desktopHost: false });

  test("nothing is shown", async ({ page, openHarness }) => {
    await page.clock.install();
    await openHarness();
    await page.clock.fastForward(5_000);
    await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(resolve)));
    await expect(page.getByRole("region", { name: /Update available/ })).toHaveCount(0);
  });
});
