// The screen recording page's rules, apart from React: the notices for engine reports and start
// failures, the shown time and the three-hour limit, the end reasons, the dropped-samples rule and
// the notes panel's width.
import type { RecordingStateEvent } from "../../app/services/recording-files.ts";
import type { CaptureFailure, ScreenCaptureFinish } from "../screen/screen-capture-engine.ts";

export const RECORDING_LIMIT_SECONDS = 10_800;
export const FIVE_MINUTES_LEFT_SECONDS = RECORDING_LIMIT_SECONDS - 300;
export const CAP_REACHED_TOAST_ID = "screen-recording-cap-reached";
export const LONG_NOTICE_MS = 10_000;
export const ELAPSED_READ_INTERVAL_MS = 1_000;

export const recordingIdFor = (localSessionId: string): string => `screen-recording-${localSessionId}`;

export interface Notice {
  titleKey: string;
  descriptionKey?: string;
  /** Shown this long instead of the default. */
  duration?: number;
  /** Offers "Open Settings". */
  settingsAction?: boolean;
}

/** The warning for a microphone report of the engine. */
export function micLostNotice(reason: string): Notice {
  if (reason === "fallbackDefault") return { titleKey: "recording.micFallbackTitle", descriptionKey: "recording.micFallbackDescription" };
  if (reason === "denied") return { titleKey: "recording.micDeniedTitle", descriptionKey: "recording.micDeniedDescription" };
  return { titleKey: "recording.micLostTitle", descriptionKey: "recording.micLostDescription" };
}

/** The warning for a stalled or low-disk report; null for any other. */
export function recorderWarningNotice(event: RecordingStateEvent): Notice | null {
  if (event.state === "stalled") return { titleKey: "recording.captureStalledTitle", descriptionKey: "recording.captureStalledDescription", duration: LONG_NOTICE_MS };
  if (event.state !== "lowDisk") return null;
  const base = event.reason === "atStart" ? "lowDiskAtStart" : event.reason === "systemLowSpace" ? "lowDiskSystem" : "lowDiskMidRecording";
  return { titleKey: `recording.${base}Title`, descriptionKey: `recording.${base}Description`, duration: LONG_NOTICE_MS };
}

/** The error for a failed start; null when the user cancelled. */
export function startFailureNotice(failure: CaptureFailure, nativeEngine: boolean): Notice | null {
  switch (failure.kind) {
    case "cancelled":
      return null;
    case "permission":
      return {
        titleKey: "recording.screenCapturePermissionTitle",
        descriptionKey: "recording.screenCapturePermissionDescription",
        duration: LONG_NOTICE_MS,
        settingsAction: nativeEngine,
      };
    case "source-gone":
      return { titleKey: "recording.screenCaptureSourceGoneTitle", descriptionKey: "recording.screenCaptureSourceGoneDescription" };
    case "unsupported":
      return { titleKey: "recording.screenCaptureUnavailableTitle", descriptionKey: "recording.screenCaptureUnavailableDescription" };
    case "low-disk":
      return { titleKey: "recording.screenCaptureLowDiskTitle", descriptionKey: "recording.screenCaptureLowDiskDescription", duration: LONG_NOTICE_MS };
    case "failed":
      return { titleKey: "recording.screenCaptureFailedTitle", descriptionKey: "recording.screenCaptureFailedDescription" };
  }
}

/** The warning when system audio could not join the recording. */
export function systemAudioNotice(permissionGranted: boolean): Notice {
  return permissionGranted
    ? { titleKey: "recording.systemAudioFailedTitle", descriptionKey: "recording.systemAudioFailedDescription" }
    : { titleKey: "recording.systemAudioPermissionTitle", descriptionKey: "recording.systemAudioPermissionDescription", duration: LONG_NOTICE_MS, settingsAction: true };
}

/** Every end but the user's own stop was caused by the system. */
export const isSystemEnd = (reason: string): boolean => reason !== "userStopped";

/** The save dialog's reason line, if any. */
export function saveReasonKey(systemEndReason: string | null, capReached: boolean): string | null {
  if (capReached) return "recording.saveReasonCapReached";
  if (systemEndReason === null) return null;
  return systemEndReason === "osStoppedLowDisk" ? "recording.saveReasonSystemEndedLowDisk" : "recording.saveReasonSystemEnded";
}

/**
 * The seconds shown after a read of the engine's time (null: the read failed). The time never
 * goes back, and a failed read while recording counts one second on.
 */
export function nextShownSeconds(previous: number, elapsedMs: number | null, recording: boolean): number {
  if (elapsedMs === null) return recording ? previous + 1 : previous;
  return Math.max(previous, Math.floor(elapsedMs / 1000));
}

export type LimitStep = "none" | "five-minutes-left" | "limit-reached";

/** What a newly shown time means for the limit, given whether the warning was given. */
export function limitStep(seconds: number, warned: boolean, reached: boolean): LimitStep {
  if (reached) return "none";
  if (seconds >= RECORDING_LIMIT_SECONDS) return "limit-reached";
  if (seconds >= FIVE_MINUTES_LEFT_SECONDS && !warned) return "five-minutes-left";
  return "none";
}

/** Whether a finished recording skipped enough to tell the user (native results only). */
export function hasNoticeableDroppedSamples(result: ScreenCaptureFinish): boolean {
  if (result.kind !== "native") return false;
  if (result.droppedSystemAudioBuffers + result.droppedMicrophoneBuffers >= 5) return true;
  return result.droppedVideoFrames > Math.max(30, (result.durationMs / 1000) * 30 * 0.01);
}

export const NOTES_MIN_WIDTH = 258;
export const NOTES_INITIAL_WIDTH = 320;
export const NOTES_STEP = 16;
export const NOTES_PAGE_STEP = 96;

export const notesMaxWidth = (pageWidth: number): number => Math.max(NOTES_MIN_WIDTH, pageWidth - NOTES_MIN_WIDTH);

export const clampNotesWidth = (width: number, pageWidth: number): number => Math.min(notesMaxWidth(pageWidth), Math.max(NOTES_MIN_WIDTH, width));

/** The width after a key on the separator, or null for a key it ignores. The panel sits at the right, so left widens it. */
export function notesWidthAfterKey(key: { key: string; ctrlKey?: boolean; metaKey?: boolean; altKey?: boolean }, width: number, pageWidth: number): number | null {
  if (key.ctrlKey || key.metaKey || key.altKey) return null;
  const deltas: Record<string, number> = { ArrowLeft: NOTES_STEP, ArrowUp: NOTES_STEP, ArrowRight: -NOTES_STEP, ArrowDown: -NOTES_STEP, PageUp: NOTES_PAGE_STEP, PageDown: -NOTES_PAGE_STEP };
  if (key.key === "Home") return NOTES_MIN_WIDTH;
  if (key.key === "End") return notesMaxWidth(pageWidth);
  const delta = deltas[key.key];
  return delta === undefined ? null : clampNotesWidth(width + delta, pageWidth);
}
