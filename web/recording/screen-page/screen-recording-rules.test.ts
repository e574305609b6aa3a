// The page's tables: notices, shown time and limit, save reasons, dropped samples, notes width.
import { describe, expect, it } from "vitest";
import type { ScreenCaptureFinish } from "../screen/screen-capture-engine.ts";
import {
  hasNoticeableDroppedSamples,
  limitStep,
  micLostNotice,
  nextShownSeconds,
  notesWidthAfterKey,
  recorderWarningNotice,
  saveReasonKey,
  startFailureNotice,
  systemAudioNotice,
} from "./screen-recording-rules.ts";

describe("notices", () => {
  it.each([
    [{ kind: "cancelled" }, true, null],
    [{ kind: "permission" }, true, { titleKey: "recording.screenCapturePermissionTitle", duration: 10_000, settingsAction: true }],
    [{ kind: "permission" }, false, { titleKey: "recording.screenCapturePermissionTitle", duration: 10_000, settingsAction: false }],
    [{ kind: "source-gone" }, true, { titleKey: "recording.screenCaptureSourceGoneTitle" }],
    [{ kind: "unsupported" }, false, { titleKey: "recording.screenCaptureUnavailableTitle" }],
    [{ kind: "low-disk" }, true, { titleKey: "recording.screenCaptureLowDiskTitle", descriptionKey: "recording.screenCaptureLowDiskDescription", duration: 10_000 }],
    [{ kind: "failed", message: "x" }, true, { titleKey: "recording.screenCaptureFailedTitle" }],
  ] as const)("a start failure %j (native %s) shows %j", (failure, native, notice) => {
    const shown = startFailureNotice(failure, native);
    if (notice === null) expect(shown).toBeNull();
    else expect(shown).toMatchObject(notice);
  });

  it.each([
    ["fallbackDefault", "recording.micFallbackTitle"],
    ["denied", "recording.micDeniedTitle"],
    ...["unavailable", "disconnected", "runtimeError", "interrupted", "stopped", "unknown"].map((reason) => [reason, "recording.micLostTitle"]),
  ])("microphone %s warns %s", (reason, title) => {
    expect(micLostNotice(reason).titleKey).toBe(title);
  });

  it.each([
    [{ state: "stalled", reason: "noSamples" }, "recording.captureStalledTitle"],
    [{ state: "lowDisk", reason: "atStart" }, "recording.lowDiskAtStartTitle"],
    [{ state: "lowDisk", reason: "midRecording" }, "recording.lowDiskMidRecordingTitle"],
    [{ state: "lowDisk", reason: "unknown" }, "recording.lowDiskMidRecordingTitle"],
    [{ state: "lowDisk", reason: "systemLowSpace" }, "recording.lowDiskSystemTitle"],
  ] as const)("warning %j shows %s for 10 s", (event, title) => {
    expect(recorderWarningNotice(event)).toMatchObject({ titleKey: title, duration: 10_000 });
  });

  it("tells whether system audio lacks permission", () => {
    expect(systemAudioNotice(true)).toMatchObject({ titleKey: "recording.systemAudioFailedTitle" });
    expect(systemAudioNotice(false)).toMatchObject({ titleKey: "recording.systemAudioPermissionTitle", settingsAction: true, duration: 10_000 });
  });

  it.each([
    [null, false, null],
    ["osStoppedLowDisk", false, "recording.saveReasonSystemEndedLowDisk"],
    ["osStopped", false, "recording.saveReasonSystemEnded"],
    ["writerFailed", false, "recording.saveReasonSystemEnded"],
    [null, true, "recording.saveReasonCapReached"],
  ])("the save reason after %s (limit %s) is %s", (reason, cap, key) => {
    expect(saveReasonKey(reason, cap)).toBe(key);
  });
});

describe("the shown time and the limit", () => {
  it.each([
    [5, 7_999, true, 7],
    [9, 3_000, true, 9], // never back
    [9, null, true, 10], // a failed read counts on
    [9, null, false, 9],
  ])("from %i s, a read of %s ms (recording %s) shows %i s", (previous, ms, recording, shown) => {
    expect(nextShownSeconds(previous, ms, recording)).toBe(shown);
  });

  it.each([
    [10_499, false, false, "none"],
    [10_500, false, false, "five-minutes-left"],
    [10_501, true, false, "none"],
    [10_800, true, false, "limit-reached"],
    [10_801, true, true, "none"],
  ] as const)("at %i s (warned %s, reached %s): %s", (seconds, warned, reached, step) => {
    expect(limitStep(seconds, warned, reached)).toBe(step);
  });
});

describe("dropped samples", () => {
  const native = (fields: Partial<Extract<ScreenCaptureFinish, { kind: "native" }>>): ScreenCaptureFinish => ({
    kind: "native",
    recordingId: "r",
    durationMs: 1_800_000,
    fileSizeBytes: 1,
    sizeUnknown: false,
    droppedVideoFrames: 0,
    droppedSystemAudioBuffers: 0,
    droppedMicrophoneBuffers: 0,
    ...fields,
  });
  it.each([
    [{ droppedVideoFrames: 540 }, false],
    [{ droppedVideoFrames: 541 }, true],
    [{ droppedSystemAudioBuffers: 3, droppedMicrophoneBuffers: 2 }, true],
    [{ droppedMicrophoneBuffers: 4 }, false],
    [{ durationMs: 10_000, droppedVideoFrames: 30 }, false],
    [{ durationMs: 10_000, droppedVideoFrames: 31 }, true],
  ])("%j is noticeable: %s", (fields, noticeable) => {
    expect(hasNoticeableDroppedSamples(native(fields))).toBe(noticeable);
  });
  it("never for a browser recording", () => {
    expect(hasNoticeableDroppedSamples({ kind: "blob", blob: new Blob([]), mimeType: "video/webm", durationMs: 1 })).toBe(false);
  });
});

describe("the notes separator's keys", () => {
  it.each([
    ["ArrowLeft", {}, 320, 1_280, 336],
    ["ArrowUp", {}, 320, 1_280, 336],
    ["ArrowRight", {}, 320, 1_280, 304],
    ["ArrowDown", {}, 266, 1_280, 258],
    ["PageUp", {}, 320, 1_280, 416],
    ["PageDown", {}, 320, 1_280, 258],
    ["PageUp", {}, 1_000, 1_280, 1_022],
    ["Home", {}, 500, 1_280, 258],
    ["End", {}, 320, 1_280, 1_022],
    ["End", {}, 320, 400, 258],
    ["ArrowLeft", { ctrlKey: true }, 320, 1_280, null],
    ["ArrowLeft", { metaKey: true }, 320, 1_280, null],
    ["Home", { altKey: true }, 320, 1_280, null],
    ["Enter", {}, 320, 1_280, null],
  ])("%s %j at %i px of %i: %s", (key, modifiers, width, page, next) => {
    expect(notesWidthAfterKey({ key, ...modifiers }, width, page)).toBe(next);
  });
});
