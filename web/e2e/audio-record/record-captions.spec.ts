// The live-captions panel of the audio recording page, in a build with a speech-to-text service:
// the default layout beside the notes, captioning on the fake microphone through the fake
// service's socket, the tag menu and hotkeys, and the end of captioning when the recording pauses.
import { seedStoredSignIn } from "../shell/support.ts";
import { expect, FAKE_MEDIA_LAUNCH, test } from "../captioner/captioner-fixtures.ts";
import { FIRST_PAINT_MS } from "../support/timeouts.ts";

// Its screenshots are for looking at: backdrops are drawn as users see them.
test.use({ plainBackdrops: false });

test.use({ launchOptions: FAKE_MEDIA_LAUNCH });

test("captions beside the notes: start while recording, partial and committed lines, tags by menu and hotkey, stop on pause", async ({ page, fakeService, open, stt }) => {
  await seedStoredSignIn(page, fakeService, "student");
  await page.setViewportSize({ width: 1280, height: 800 });
  await open(page, "/record");
  const toolbar = page.getByRole("toolbar", { name: "Recording controls" });
  await expect(toolbar.getByRole("button", { name: "Start recording" })).toBeEnabled({ timeout: FIRST_PAINT_MS });

  // The default layout: captions first, notes beside them.
  await expect(page.locator(".vt-tile-body")).toHaveCount(2);
  const panel = page.locator("[data-slot='captions-panel']");
  await expect(page.locator(".vt-tile-body").first()).toHaveAttribute("data-panel", "captions");
  await expect(panel).toContainText("Live captions use your microphone only.");
  const status = panel.locator("[data-slot='captions-status']");
  await expect(status).toHaveText("Start recording to use live captions");
  const start = panel.getByRole("button", { name: "Start captioning" });
  await expect(start).toBeDisabled();

  await page.keyboard.press("Space");
  await expect(toolbar.getByRole("button", { name: "Pause recording" })).toBeEnabled();
  await start.click();
  await expect(status).toHaveText("Live");
  // One token, one socket, and no language: the service detects it.
  const { issuedTokens, connections } = stt.log();
  expect(issuedTokens).toHaveLength(1);
  expect(connections).toHaveLength(1);
  expect(connections[0]!.query.map(([name]) => name)).not.toContain("language_code");
  // The client streams the page's microphone.
  await expect.poll(() => stt.log().connections[0]!.validChunks).toBeGreaterThan(0);

  stt.inject({ send: { message_type: "partial_transcript", text: "Good morning every" } });
  await expect(panel.locator("[data-slot='caption-partial']")).toContainText("Good morning every");
  stt.inject({ send: { message_type: "committed_transcript_with_timestamps", text: "Good morning everyone." } });
  const blocks = panel.locator("[data-slot='caption-block']");
  await expect(blocks).toHaveCount(1);
  await expect(blocks.first()).toContainText(/^\d+:\d\dGood morning everyone\.$/);
  await expect(panel.locator("[data-slot='caption-partial']")).toHaveCount(0);

  await panel.getByRole("button", { name: "Insert a caption tag" }).click();
  const menu = page.getByRole("menu");
  await expect(menu.getByRole("menuitem")).toHaveCount(12);
  await expect(menu.getByRole("menuitem", { name: "[inaudible] Alt+I" })).toBeVisible();
  await menu.getByRole("menuitem", { name: /^\[foreign\]/ }).click();
  await expect(blocks).toHaveCount(2);
  await expect(blocks.last()).toContainText("[foreign]");

  await page.keyboard.press("Alt+M");
  await expect(blocks).toHaveCount(3);
  await expect(blocks.last()).toContainText("[music]");

  // Pausing the recording ends captioning; the lines stay.
  await toolbar.getByRole("button", { name: "Pause recording" }).click();
  await expect(status).toHaveText("Start recording to use live captions");
  await expect.poll(() => stt.log().connections[0]!.open).toBe(false);
  await expect(panel.getByRole("button", { name: "Start captioning" })).toBeDisabled();
  await page.keyboard.press("Alt+I");
  await expect(blocks).toHaveCount(3);

  // The toolbar's toggle closes and reopens the panel.
  await toolbar.getByRole("button", { name: "Hide captions" }).click();
  await expect(page.locator(".vt-tile-body")).toHaveCount(1);
  await toolbar.getByRole("button", { name: "Show captions" }).click();
  await expect(page.locator(".vt-tile-body[data-panel='captions']")).toBeVisible();
});

for (const theme of ["light", "dark"] as const) {
  test(`the captions panel in the ${theme} theme at 1280, 800 and 400 px`, async ({ page, fakeService, open, stt }, testInfo) => {
    test.slow(); // screenshots at several widths on a busy machine
    await page.emulateMedia({ colorScheme: theme });
    await seedStoredSignIn(page, fakeService, "student");
    await page.setViewportSize({ width: 1280, height: 800 });
    await open(page, "/record");
    const toolbar = page.getByRole("toolbar", { name: "Recording controls" });
    await expect(toolbar.getByRole("button", { name: "Start recording" })).toBeEnabled({ timeout: FIRST_PAINT_MS });
    await page.keyboard.press("Space");
    const panel = page.locator("[data-slot='captions-panel']");
    await panel.getByRole("button", { name: "Start captioning" }).click();
    await expect(panel.locator("[data-slot='captions-status']")).toHaveText("Live");
    stt.inject({ send: { message_type: "committed_transcript_with_timestamps", text: "Today we look at how cells turn light into chemical energy." } });
    await page.keyboard.press("Alt+L");
    stt.inject({ send: { message_type: "partial_transcript", text: "The first stage happens in" } });
    await expect(panel.locator("[data-slot='caption-partial']")).toBeVisible();
    for (const width of [1280, 800]) {
      await page.setViewportSize({ width, height: 800 });
      await expect(panel).toBeVisible();
      await page.screenshot({ path: testInfo.outputPath(`record-captions-${theme}-${width}.png`) });
    }
    // One panel at 400 px: the captions go first, and the toggle brings them back in place of the notes.
    await page.setViewportSize({ width: 400, height: 800 });
    await expect(page.locator(".vt-tile-body")).toHaveCount(1);
    await toolbar.getByRole("button", { name: "Show captions" }).click();
    await expect(page.locator(".vt-tile-body[data-panel='captions']")).toBeVisible();
    await expect(page.locator(".vt-tile-body")).toHaveCount(1);
    await page.screenshot({ path: testInfo.outputPath(`record-captions-${theme}-400.png`) });
  });
}
