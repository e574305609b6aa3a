// The fake desktop host's screen recorder: the shared recorder-command cases, the two-frame rule,
// the clock, the levels and the event payloads the interface accepts.
import { describe, expect, it } from "vitest";
import { loadRecorderCases, recorderCaseArgs } from "../../../testing/fake-host/recorder-command-cases.ts";
import { FakeHostError } from "../../../testing/fake-host/host-error.ts";
import { FakeScreenRecorder } from "../../../testing/fake-host/screen-recorder.ts";
import { recordingLevelsEventSchema, recordingStateEventSchema } from "../../app/services/recording-files.ts";

const table = loadRecorderCases();

function rig(now = () => 0) {
  const events: { event: string; payload: unknown }[] = [];
  const sent: unknown[] = [];
  const recorder = new FakeScreenRecorder(async (event, payload) => void events.push({ event, payload }), null, { now });
  const handlers = new Map(recorder.handlers());
  const channel = () => ({ id: 1, send: async (message: unknown) => void sent.push(message) });
  const run = async (cmd: string, args: Record<string, unknown> = {}, windowLabel = "main") => {
    try {
      return { value: await handlers.get(cmd as never)!(args, { windowLabel, channel }) };
    } catch (error) {
      return { error: error instanceof FakeHostError ? error.payload : error };
    }
  };
  const startRecording = () => run("start_screen_recording", { options: { ...table.start, sourceId: "screen:0" }, preview: { __vtChannel: 1 } });
  return { recorder, run, startRecording, events, sent };
}

describe("the shared recorder-command cases on the fake host", () => {
  it.each(table.cases.map((testCase) => [testCase.name, testCase] as const))("%s", async (_name, testCase) => {
    const { run, startRecording } = rig();
    if (testCase.recording) expect(await startRecording()).toEqual({ value: null });
    const answer = await run(testCase.command, recorderCaseArgs(table, testCase), testCase.window);
    const wanted = testCase.expect;
    if (wanted.error !== undefined) expect(answer).toEqual({ error: wanted.error });
    else if (wanted.structured) expect(answer).toEqual({ error: wanted.structured });
    else expect(answer.error).toBeUndefined();
    if ("value" in wanted) expect(answer.value).toEqual(wanted.value);
    if (wanted.resultKeys) expect(Object.keys(answer.value as object).sort()).toEqual(wanted.resultKeys);
    if (wanted.recordingId) expect((answer.value as { recordingId: string }).recordingId).toBe(wanted.recordingId);
  });

  it("sends at most two unacknowledged preview frames and counts the dropped ones", async () => {
    const { recorder, run, startRecording, sent } = rig();
    await startRecording();
    const outcomes: boolean[] = [];
    for (const step of table.previewFrames.steps) {
      if ("ack" in step) await run("acknowledge_preview_frame");
      else outcomes.push(await recorder.pumpFrame());
    }
    expect(outcomes).toEqual(table.previewFrames.steps.flatMap((step) => ("frame" in step ? [step.frame] : [])));
    expect(recorder.droppedFrames).toBe(table.previewFrames.dropped);
    expect(sent).toHaveLength(outcomes.filter(Boolean).length);
    // Switched off, no frame goes out at all.
    await run("set_screen_recording_preview_enabled", { enabled: false });
    await run("acknowledge_preview_frame");
    expect(await recorder.pumpFrame()).toBe(false);
  });

  it("keeps a pause-adjusted clock that tests can set", async () => {
    let now = 1_000;
    const { recorder, run, startRecording } = rig(() => now);
    await startRecording();
    now += 5_000;
    await run("pause_screen_recording");
    now += 10_000;
    expect(await run("screen_recording_elapsed_ms")).toEqual({ value: 5_000 });
    await run("resume_screen_recording");
    now += 2_000;
    expect(await run("screen_recording_elapsed_ms")).toEqual({ value: 7_000 });
    recorder.setElapsedMs(60_000);
    now += 500;
    expect(await run("screen_recording_elapsed_ms")).toEqual({ value: 60_500 });
    expect((await run("finish_screen_recording")).value).toMatchObject({ recordingId: table.start.recordingId, durationMs: 60_500 });
  });

  it("emits 16 level bands only while system audio is recorded, and scripted state events", async () => {
    const { recorder, run, events } = rig();
    expect(await recorder.emitLevels()).toBe(false);
    await run("start_screen_recording", { options: { ...table.start, sourceId: "screen:0", systemAudio: false }, preview: { __vtChannel: 1 } });
    expect(await recorder.emitLevels()).toBe(false);
    await run("cancel_screen_recording");
    await run("start_screen_recording", { options: { ...table.start, sourceId: "screen:0" }, preview: { __vtChannel: 1 } });
    expect(await recorder.emitLevels()).toBe(true);
    for (const payload of table.events) await recorder.emitState(payload);
    const [levels, ...states] = events;
    expect(levels?.event).toBe("vt:screen-recording-levels");
    expect(recordingLevelsEventSchema.parse(levels?.payload)).toMatchObject({ source: "system", bands: expect.any(Array) });
    expect((levels?.payload as { bands: number[] }).bands).toHaveLength(16);
    expect(states.map(({ payload }) => recordingStateEventSchema.parse(payload))).toEqual(table.events);
  });

  it("lists sources, fails the listing on request, and refuses starts as scripted", async () => {
    const { recorder, run } = rig();
    expect(((await run("list_capture_sources")).value as { thumbnail: string | null }[])[0]?.thumbnail).toMatch(/^data:image\/png;base64,/);
    recorder.sources = "fail";
    expect((await run("list_capture_sources")).error).toBe("Failed to list capture sources");
    recorder.sources = [];
    expect((await run("list_capture_sources")).value).toEqual([]);
    expect((await run("start_screen_recording", { options: { ...table.start, sourceId: "screen:0" } })).error).toEqual({
      kind: "sourceNotFound",
      message: "Capture source not found (was the display or window closed?)",
    });
    recorder.sources = [{ id: "screen:0", name: "Display", sourceType: "screen", thumbnail: null, width: 800, height: 600, screenNumber: 1 }];
    recorder.refuseNextStart({ kind: "lowDisk", message: "Less than 500 MB free on the recording volume" });
    expect((await run("start_screen_recording", { options: { ...table.start, sourceId: "screen:0" } })).error).toMatchObject({ kind: "lowDisk" });
    expect((await run("start_screen_recording", { options: { ...table.start, sourceId: "screen:0" } })).value).toBeNull();
  });
});
