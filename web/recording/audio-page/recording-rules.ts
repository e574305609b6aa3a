// The clocks of an audio recording: the three-hour limit with its warning, and the silence check.

export const MAX_TITLE_LENGTH = 50;
export const MAX_RECORDING_SECONDS = 10_800;
export const WARNING_SECONDS = MAX_RECORDING_SECONDS - 300;
export const SILENCE_RMS = 0.01;
export const SILENCE_WARN_AFTER_MS = 15_000;

/** The limit of one page: "warn" once at 10,500 s, "stop" at 10,800 s, else nothing. */
export class LengthLimit {
  private warned = false;
  check(elapsedSeconds: number): "warn" | "stop" | null {
    if (elapsedSeconds >= MAX_RECORDING_SECONDS) return "stop";
    if (elapsedSeconds >= WARNING_SECONDS && !this.warned) {
      this.warned = true;
      return "warn";
    }
    return null;
  }
}

/** The RMS of unsigned 8-bit samples around 128. */
export function rmsOf(bytes: Uint8Array): number {
  if (bytes.length === 0) return 0;
  let sum = 0;
  for (const byte of bytes) {
    const value = (byte - 128) / 128;
    sum += value * value;
  }
  return Math.sqrt(sum / bytes.length);
}

/** Answers true once per quiet stretch, when it has lasted 15 s. */
export class SilenceWatch {
  private since: number | null = null;
  private warned = false;
  forget(): void {
    this.since = null;
  }
  sample(bytes: Uint8Array, now: number): boolean {
    if (rmsOf(bytes) >= SILENCE_RMS) {
      this.since = null;
      this.warned = false;
      return false;
    }
    this.since ??= now;
    if (this.warned || now - this.since < SILENCE_WARN_AFTER_MS) return false;
    this.warned = true;
    return true;
  }
}

const pad2 = (value: number) => String(value).padStart(2, "0");

/** "01 hrs 02 mins 03 secs". */
export function formatSaveDuration(seconds: number): string {
  const whole = Math.max(0, Math.floor(seconds));
  return `${pad2(Math.floor(whole / 3600))} hrs ${pad2(Math.floor((whole % 3600) / 60))} mins ${pad2(whole % 60)} secs`;
}

/** Seconds of a restored recording: its duration, else its size at 6,000 bytes a second. */
export function restoredDurationSeconds(durationMs: number | null, sizeBytes: number): number {
  return durationMs !== null && durationMs > 0 ? Math.round(durationMs / 1_000) : Math.round(sizeBytes / 6_000);
}
