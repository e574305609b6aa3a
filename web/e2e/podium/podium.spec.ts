// The podium page against the fake service's podiums, with the e2e build's fake preview room
// (a canvas video and a tone): the standby list by keyboard, the preview, a device choice the
// podium refuses, a recording from start to "Recording saved", the dashboard's banner, and a
// window without WebRTC.
import type { Page, TestInfo } from "@playwright/test";
import { test } from "../support/fixtures.ts";
import { expect, seedStoredSignIn } from "../shell/support.ts";
import { signInToHost } from "../session-files/support.ts";
import { SEED_USERS } from "../../../testing/fake-service/seed.ts";
import { podiumsControl, SEED_PODIUMS } from "../../../testing/fake-service/features/podiums.ts";

// Its screenshots are for looking at: backdrops are drawn as users see them.
test.use({ plainBackdrops: false });

const FOLDER = "3f2b0c7e-1111-4a2b-9c3d-444455556666";

/** Light and dark, wide and narrow; the theme class is set directly so the page need not reload. */
async function screenshots(page: Page, testInfo: TestInfo, name: string) {
  for (const theme of ["light", "dark"] as const) {
    await page.evaluate((dark) => document.documentElement.classList.toggle("dark", dark), theme === "dark");
    for (const width of [1280, 400]) {
      await page.setViewportSize({ width, height: 800 });
      await page.screenshot({ path: testInfo.outputPath(`${name}-${theme}-${width}.png`) });
    }
  }
  await page.evaluate(() => document.documentElement.classList.remove("dark"));
  await page.setViewportSize({ width: 1280, height: 800 });
}

const connects = (page: Page) => page.evaluate(() => ((window as unknown as { __vtFakePreviewRoomLog?: { event: string }[] }).__vtFakePreviewRoomLog ?? []).filter((item) => item.event === "connect").length);

test("standby by keyboard, the live preview, a refused device choice, and a recording up to Recording saved", async ({ page, openApp, fakeService }, testInfo) => {
  test.slow(); // screenshots in two themes and widths on a busy machine
  await seedStoredSignIn(page, fakeService, "instructor");
  await openApp(`/instructorpodium?sharedfolder=${FOLDER}`);
  const list = page.getByRole("radiogroup", { name: "Podiums" });
  const row = (name: string) => list.getByRole("radio", { name: new RegExp(name) });
  await expect(row("Lecture Hall A")).toContainText("Online");
  for (const [name, status] of [
    ["Room 101", "No camera"],
    ["Studio B", "Offline"],
    ["Room 204", "Offline"],
    ["Seminar Room", "Needs attention"],
    [SEED_PODIUMS.annex, "No camera or microphone"],
  ]) {
    await expect(row(name!)).toContainText(status!);
    await expect(row(name!)).toHaveAttribute("aria-disabled", "true");
  }
  await screenshots(page, testInfo, "podium-standby");

  const continueButton = page.getByRole("button", { name: "Continue" });
  await expect(continueButton).toBeDisabled();
  await row("Lecture Hall A").focus();
  await page.keyboard.press("Space");
  await expect(row("Lecture Hall A")).toHaveAttribute("aria-checked", "true");
  await expect(page.getByLabel("Session title")).toHaveValue(/^Lecture Hall A - /);
  await continueButton.click();

  const video = page.getByTestId("podium-video");
  await expect(page.getByTestId("podium-video-status")).toBeHidden();
  await expect.poll(() => video.evaluate((element) => (element as HTMLVideoElement).videoWidth)).toBe(320);
  await expect(video).toHaveAttribute("aria-label", "Live camera preview from Lecture Hall A");
  expect(await connects(page)).toBe(1);
  await screenshots(page, testInfo, "podium-preview");

  // The podium refuses a camera: the select goes back to the one in use.
  const camera = page.getByRole("combobox", { name: "Camera" });
  await expect(camera).toHaveText("Front camera");
  fakeService.addFault({ method: "POST", path: `/self/podiums/${SEED_PODIUMS.hallA}/set-devices`, status: 500, times: 1 });
  await camera.click();
  await page.getByRole("option", { name: "Wide camera" }).click();
  await expect(page.getByText("Could not change the device. Please try again.")).toBeVisible();
  await expect(camera).toHaveText("Front camera");

  const control = podiumsControl(fakeService.state);
  await page.getByRole("button", { name: "Start recording" }).click();
  await expect(page.getByTestId("podium-recording-header")).toBeVisible();
  await page.screenshot({ path: testInfo.outputPath("podium-recording-light-1280.png") });
  expect(control.starts()).toEqual([{ podiumId: SEED_PODIUMS.hallA, title: expect.stringMatching(/^Lecture Hall A - /), folderId: FOLDER }]);
  await expect(camera).toBeDisabled();
  await page.getByRole("button", { name: "Pause recording" }).click();
  await expect(page.getByRole("button", { name: "Resume recording" })).toBeEnabled();
  expect(control.podium(SEED_PODIUMS.hallA).recording?.status).toBe("paused");
  await page.getByRole("button", { name: "Resume recording" }).click();
  await expect(page.getByRole("button", { name: "Pause recording" })).toBeEnabled();

  await page.getByRole("button", { name: "Stop recording" }).click();
  const end = page.getByRole("dialog", { name: "End session?" });
  await end.getByRole("button", { name: "End session" }).click();
  const saved = page.getByRole("dialog", { name: "Recording saved" });
  await expect(saved).toBeVisible();
  expect(control.podium(SEED_PODIUMS.hallA).recording).toBeNull();
  await saved.getByRole("button", { name: "Go to dashboard" }).click();
  await expect(page).toHaveURL(/\/dashboard$/);
  await expect.poll(() => page.evaluate(() => (window as unknown as { __vtFakePreviewRoomLog: { event: string }[] }).__vtFakePreviewRoomLog.some((item) => item.event === "disconnect"))).toBe(true);
});

test("the dashboard's banner: view opens the podium page on the recording, stop asks first and a failed stop keeps the dialog", async ({ page, openApp, fakeService }, testInfo) => {
  test.slow(); // screenshots in two themes and widths on a busy machine
  const control = podiumsControl(fakeService.state);
  const recording = control.recordAs(SEED_PODIUMS.hallA, SEED_USERS.instructor.id, "Thermodynamics", new Date(Date.now() - 125 * 60_000).toISOString());
  await seedStoredSignIn(page, fakeService, "instructor");
  await openApp("/dashboard");
  const banner = page.getByRole("region", { name: "You have a Podium recording active" });
  await expect(banner).toContainText(/Lecture Hall A · Recording · Started 2h \d+m ago/);
  await screenshots(page, testInfo, "podium-banner");

  await banner.getByRole("button", { name: "View session" }).click();
  await expect(page).toHaveURL(/\/instructorpodium$/);
  await expect(page.getByTestId("podium-recording-header")).toBeVisible();
  await expect(page.getByTestId("podium-stopwatch")).toHaveText(/^02:\d\d:\d\d$/);
  expect(fakeService.requests().some((request) => request.url === `/self/podiums/${SEED_PODIUMS.hallA}`)).toBe(true);

  await page.goto(page.url().replace(/\/instructorpodium.*$/, "/dashboard"));
  await banner.getByRole("button", { name: "Stop recording" }).click();
  const confirm = page.getByRole("dialog", { name: "End session?" });
  fakeService.addFault({ method: "POST", path: `/self/sessions/${recording.sessionId}/stop-podium-recording`, status: 500, times: 1 });
  await confirm.getByRole("button", { name: "End session" }).click();
  await expect(page.getByText("Could not stop recording.")).toBeVisible();
  await expect(confirm).toBeVisible();
  await confirm.getByRole("button", { name: "End session" }).click();
  await expect(page.getByText("Recording stopped. It will appear in your sessions once processed.")).toBeVisible();
  await expect(confirm).toBeHidden();
  await expect(banner).toBeHidden();
});

test.describe("in a window without WebRTC", () => {
  test.use({ desktopHost: true });

  test("the preview says it cannot connect while the list and recording still work", async ({ page, openApp, fakeService, host }) => {
    await page.addInitScript(() => {
      delete (window as { RTCPeerConnection?: unknown }).RTCPeerConnection;
    });
    signInToHost(host!, fakeService, SEED_USERS.instructor.id);
    await openApp("/instructorpodium");
    await page.getByRole("radio", { name: /Lecture Hall A/ }).click();
    await page.getByRole("button", { name: "Continue" }).click();
    await expect(page.getByTestId("podium-video-status")).toHaveText("Could not connect to the camera preview.");
    expect(await connects(page)).toBe(0);
    await page.getByRole("button", { name: "Start recording" }).click();
    await expect(page.getByTestId("podium-recording-header")).toBeVisible();
    expect(podiumsControl(fakeService.state).podium(SEED_PODIUMS.hallA).recording?.userId).toBe(SEED_USERS.instructor.id);
  });
});
