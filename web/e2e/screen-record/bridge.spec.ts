// The browser capture engine with the desktop host's system-audio bridge, on the harness page:
// the host's 440 Hz tone reaches the recording's level analyser, a stop tells the host, and a
// format that never comes leaves the recording going without system audio.
import type { Page } from "@playwright/test";
import { FAKE_MEDIA_LAUNCH } from "../captioning/captioning-fixtures.ts";
import { expect, openRecordingHarness, test } from "../recording-engines/harness-fixtures.ts";

// The engine starts from a script here, not from a press: audio may start without a gesture.
test.use({
  desktopHost: true,
  launchOptions: { ...FAKE_MEDIA_LAUNCH, args: [...FAKE_MEDIA_LAUNCH.args, "--auto-select-desktop-capture-source=Entire", "--autoplay-policy=no-user-gesture-required"] },
});

/** Starts a browser engine with system audio through a bridge whose format wait is `timeoutMs`. */
const startWithBridge = (page: Page, timeoutMs: number) => page.evaluate((ms) => window.__vtRecording.startBridged(ms), timeoutMs);

test("the host's tone moves the analyser; without a format the recording goes on without it", async ({ page, openApp, host }) => {
  await openRecordingHarness(page, openApp);
  await page.evaluate(() => {
    const harness = window.__vtRecording;
    harness.startBridged = async (configTimeoutMs: number) => {
      const bridge = harness.createSystemAudioBridge({ configTimeoutMs });
      const unavailable: boolean[] = [];
      const slices: number[] = [];
      const engine = new harness.WebviewScreenCapture(() => ({
        onStartSystemAudio: bridge.startSystemAudio,
        onStopSystemAudio: bridge.stopSystemAudio,
        checkSystemAudioPermission: bridge.checkSystemAudioPermission,
      }));
      const started = await engine.start({
        systemAudio: true,
        micEnabled: false,
        micStream: null,
        micDeviceId: null,
        micDevices: [],
        quality: "smaller",
        onEnded: () => {},
        onChunk: (_index: number, blob: Blob) => slices.push(blob.size),
        onSystemAudioUnavailable: (granted: boolean) => unavailable.push(granted),
      });
      harness.bridged = { engine, started, unavailable, slices };
      return { ok: started.ok, levels: started.ok && started.systemLevels !== null, unavailable };
    };
    harness.levelSum = () => {
      const levels = harness.bridged.started.systemLevels;
      const bins = new Uint8Array(levels.frequencyBinCount);
      levels.getByteFrequencyData(bins);
      return bins.reduce((sum: number, value: number) => sum + value, 0);
    };
  });

  expect(await startWithBridge(page, 5_000)).toEqual({ ok: true, levels: true, unavailable: [] });
  expect(host!.systemAudio.running).toBe(true);
  await expect.poll(() => page.evaluate(() => window.__vtRecording.levelSum()), { timeout: 15_000 }).toBeGreaterThan(0);
  await expect.poll(() => page.evaluate(() => window.__vtRecording.bridged.slices.length), { timeout: 15_000 }).toBeGreaterThan(0);
  const finished = await page.evaluate(async () => {
    const result = await window.__vtRecording.bridged.engine.finish();
    return { kind: result.kind, size: result.blob.size };
  });
  expect(finished.kind).toBe("blob");
  expect(finished.size).toBeGreaterThan(0);
  await expect.poll(() => host!.callsOf("stop_system_audio").length).toBeGreaterThan(0);
  expect(host!.systemAudio.running).toBe(false);

  // The format never comes: the bridge gives up and the recording starts without system audio.
  host!.systemAudio.config = "never";
  expect(await startWithBridge(page, 300)).toEqual({ ok: true, levels: false, unavailable: [true] });
  await page.evaluate(() => window.__vtRecording.bridged.engine.discard());
});
