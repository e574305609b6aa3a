// The source picker and the recording settings by keyboard alone, on the fake desktop host's
// sources, with screenshots of both in light and dark.
import { expect, openRecordingHarness, test } from "./harness-fixtures.ts";

// Its screenshots are for looking at: backdrops are drawn as users see them.
test.use({ plainBackdrops: false });

test.use({ desktopHost: true });

test("both dialogs work by keyboard and give the focus back to their openers", async ({ page, openApp, host }, testInfo) => {
  const shoot = async (name: string) => {
    for (const width of [1280, 400]) {
      await page.setViewportSize({ width, height: 800 });
      await page.screenshot({ path: testInfo.outputPath(`${name}-${width}.png`) });
    }
    await page.setViewportSize({ width: 1280, height: 800 });
  };
  for (const theme of ["light", "dark"] as const) {
    await openRecordingHarness(page, openApp, theme === "dark" ? "?theme=dark" : "");
    const chooser = page.getByRole("button", { name: "Choose source" });
    await page.keyboard.press("Tab");
    await expect(chooser).toBeFocused();
    await page.keyboard.press("Enter");
    const picker = page.getByRole("dialog", { name: "Choose what to record" });
    const cards = picker.getByRole("radio");
    await expect(cards).toHaveCount(3);
    await expect(cards.first()).toBeFocused();
    await expect(cards.first()).toHaveAccessibleName("Screen 1 (primary)");
    await expect(picker.getByRole("button", { name: "Share" })).toBeDisabled();
    await page.keyboard.press("ArrowRight");
    await expect(cards.nth(1)).toBeFocused();
    await page.keyboard.press("Space");
    await expect(cards.nth(1)).toBeChecked();
    await shoot(`picker-${theme}`);
    await page.keyboard.press("Tab");
    await page.keyboard.press("Tab");
    await expect(picker.getByRole("button", { name: "Share" })).toBeFocused();
    await page.keyboard.press("Enter");
    await expect(picker).toBeHidden();
    await expect(chooser).toBeFocused();
    await page.keyboard.press("Enter");
    await expect(cards.first()).toBeFocused();
    await page.keyboard.press("Escape");
    await expect(picker).toBeHidden();
    await expect(chooser).toBeFocused();
    expect(await page.evaluate(() => window.__vtRecording.pickerAnswers.splice(0))).toEqual(["screen:1", null]);

    const opener = page.getByRole("button", { name: "Open settings" });
    await page.keyboard.press("Tab");
    await expect(opener).toBeFocused();
    await page.keyboard.press("Enter");
    const settings = page.getByRole("dialog", { name: "Recording settings" });
    const apply = settings.getByRole("button", { name: "Apply" });
    await expect(apply).toBeDisabled();
    const systemAudio = settings.getByRole("switch", { name: "System audio" });
    await expect(systemAudio).toBeFocused();
    await page.keyboard.press("Space");
    await expect(systemAudio).not.toBeChecked();
    await page.keyboard.press("Tab");
    await page.keyboard.press("Tab");
    await expect(settings.getByRole("radio", { name: "Balanced (recommended)" })).toBeFocused();
    // Held as a person holds it: the group checks the item that the arrow focuses meanwhile.
    await page.keyboard.down("ArrowDown");
    await expect(settings.getByRole("radio", { name: "Sharper" })).toBeChecked();
    await page.keyboard.up("ArrowDown");
    await expect(settings.getByText(/^About .* per hour on this display$/)).toHaveCount(3);
    await shoot(`settings-${theme}`);
    await page.keyboard.press("Tab");
    await page.keyboard.press("Tab");
    await expect(apply).toBeFocused();
    await page.keyboard.press("Enter");
    await expect(settings).toBeHidden();
    await expect(opener).toBeFocused();
    expect(await page.evaluate(() => window.__vtRecording.applied.splice(0))).toEqual([{ systemAudio: false, micEnabled: true, selectedDeviceId: "", quality: "sharper" }]);
  }

  // Screens but no windows: the permission hint. During a recording the settings are locked.
  host!.recorder.sources = host!.recorder.sources === "fail" ? [] : host!.recorder.sources.filter((source) => source.sourceType === "screen");
  await openRecordingHarness(page, openApp, "?active");
  await page.getByRole("button", { name: "Choose source" }).click();
  await expect(page.getByText("No windows are listed. Allow Screen Recording for Vantrel in Settings to see them.")).toBeVisible();
  await page.keyboard.press("Escape");
  await page.getByRole("button", { name: "Open settings" }).click();
  const locked = page.getByRole("dialog", { name: "Recording settings" });
  await expect(locked.getByText("Settings can't be changed while a recording is in progress.")).toBeVisible();
  for (const control of await locked.getByRole("switch").all()) await expect(control).toBeDisabled();
  for (const control of await locked.getByRole("radio").all()) await expect(control).toBeDisabled();
  await expect(locked.getByRole("button", { name: "Apply" })).toBeDisabled();
  await shoot("settings-locked-light");
});
