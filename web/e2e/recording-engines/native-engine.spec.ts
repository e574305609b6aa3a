// The native capture engine on the fake desktop host: a cancelled pick, a recording with preview
// frames, levels, a system stop, finish and discard, and a start the page leaves while it runs.
import { expect, openRecordingHarness, test } from "./harness-fixtures.ts";

test.use({ desktopHost: true });

const RECORDER = /screen_recording|preview|audio_input|recording_file/;

test("cancels, records, ends, finishes, discards and hands a left start off", async ({ page, openApp, host }) => {
  await openRecordingHarness(page, openApp);
  const recorderCommands = () => host!.commands.map((entry) => entry.cmd).filter((cmd) => RECORDER.test(cmd));

  // A cancelled pick sends nothing to the host.
  const cancelled = await page.evaluate(async () => {
    const engine = new window.__vtRecording.NativeScreenCaptureEngine({ recordingId: "screen-recording-a", requestSource: async () => null });
    return engine.start({ systemAudio: true, micEnabled: false, micStream: null, micDeviceId: null, micDevices: [], quality: "balanced", onEnded: () => {} });
  });
  expect(cancelled).toEqual({ ok: false, failure: { kind: "cancelled" } });
  expect(recorderCommands()).toEqual([]);

  // A recording: frames as JPEG blobs, the system levels, one end event.
  const started = await page.evaluate(async () => {
    const state = { frames: [] as string[], ended: [] as string[] };
    const engine = new window.__vtRecording.NativeScreenCaptureEngine({ recordingId: "screen-recording-b", requestSource: async () => "screen:0" });
    const answer = await engine.start({
      systemAudio: true,
      micEnabled: false,
      micStream: null,
      micDeviceId: null,
      micDevices: [],
      quality: "balanced",
      onEnded: (reason: string) => state.ended.push(reason),
    });
    if (!answer.ok || answer.preview.kind !== "frames") return { ok: false };
    answer.preview.subscribe((frame: Blob) => state.frames.push(`${frame.type} ${frame.size}`));
    Object.assign(window, { engineB: engine, stateB: state, levelsB: answer.systemLevels });
    return { ok: true, bins: answer.systemLevels?.frequencyBinCount };
  });
  expect(started).toEqual({ ok: true, bins: 16 });
  expect(host!.recorder.active).toMatchObject({ recordingId: "screen-recording-b", sourceId: "screen:0", systemAudio: true, micDeviceUid: null, quality: "balanced" });
  await expect.poll(() => host!.callsOf("set_screen_recording_preview_enabled").map((entry) => entry.args.enabled)).toEqual([true]);

  expect(await host!.recorder.pumpFrame(Uint8Array.from([0xff, 0xd8, 0xff, 0xe0, 0, 0xd9]))).toBe(true);
  await host!.recorder.sendPreviewMessage([0xff, 0xd8, 0xd9]);
  await host!.recorder.sendPreviewMessage({ not: "a frame" });
  await expect.poll(() => host!.callsOf("acknowledge_preview_frame").length).toBe(3);
  await expect.poll(() => page.evaluate(() => (window as unknown as { stateB: { frames: string[] } }).stateB.frames)).toEqual(["image/jpeg 6", "image/jpeg 3"]);

  await host!.recorder.emitLevels([0.5, 1, 0]);
  const bins = await page.evaluate(() => {
    const array = new Uint8Array(16);
    (window as unknown as { levelsB: { getByteFrequencyData(a: Uint8Array): void } }).levelsB.getByteFrequencyData(array);
    return [...array.slice(0, 4)];
  });
  expect(bins).toEqual([128, 255, 0, 0]);

  await host!.recorder.emitState({ state: "stopped", reason: "osStopped" });
  await host!.recorder.emitState({ state: "stopped", reason: "osStopped" });
  await expect.poll(() => page.evaluate(() => (window as unknown as { stateB: { ended: string[] } }).stateB.ended)).toEqual(["osStopped"]);

  host!.recorder.setElapsedMs(4_000);
  const finished = await page.evaluate(async () => {
    const engine = (window as unknown as { engineB: { finish(): Promise<unknown>; discard(): Promise<void> } }).engineB;
    const outcome = await engine.finish();
    await engine.discard();
    return outcome;
  });
  expect(finished).toMatchObject({ kind: "native", recordingId: "screen-recording-b" });
  expect((finished as { durationMs: number }).durationMs).toBeGreaterThanOrEqual(4_000);
  expect(host!.callsOf("delete_recording_file").map((entry) => entry.args)).toEqual([{ recordingId: "screen-recording-b" }]);
  expect(host!.recorder.active).toBeNull();

  // The page goes away while the start is held: the answer is "cancelled" and the file is finished.
  host!.recorder.holdStarts();
  const leaving = page.evaluate(async () => {
    const engine = new window.__vtRecording.NativeScreenCaptureEngine({ recordingId: "screen-recording-c", requestSource: async () => "window:42" });
    const answer = engine.start({ systemAudio: false, micEnabled: false, micStream: null, micDeviceId: null, micDevices: [], quality: "smaller", onEnded: () => {} });
    Object.assign(window, { engineC: engine });
    return answer;
  });
  await expect.poll(() => host!.callsOf("start_screen_recording").length).toBe(2);
  await page.evaluate(() => (window as unknown as { engineC: { dispose(): void } }).engineC.dispose());
  host!.recorder.releaseStarts();
  expect(await leaving).toEqual({ ok: false, failure: { kind: "cancelled" } });
  await expect.poll(() => recorderCommands().slice(-2)).toEqual(["start_screen_recording", "finish_screen_recording"]);
  expect(host!.callsOf("cancel_screen_recording")).toEqual([]);
  expect(host!.callsOf("delete_recording_file")).toHaveLength(1);
});
