// The system-audio capture of the fake desktop host: the permission answer, the settings pane's
// opener, and a start that announces the format in one "system-audio-config" event (at once,
// after a delay, or never) and then streams a 440 Hz stereo tone as "system-audio-data" events of
// interleaved samples until stop_system_audio.
import type { CommandTable } from "./command-table.ts";

export const SYSTEM_AUDIO_SAMPLE_RATE = 48_000;
export const SYSTEM_AUDIO_CHANNELS = 2;
export const TONE_HZ = 440;
/** Each data event carries this many frames; one is sent every DATA_INTERVAL_MS. */
export const FRAMES_PER_EVENT = 4_800;
export const DATA_INTERVAL_MS = 100;

type Emit = (event: string, payload: unknown) => Promise<void>;

/** `frames` interleaved stereo frames of the tone from frame `offset` on, at amplitude 0.5. */
export function toneSamples(offset: number, frames: number): number[] {
  const samples: number[] = [];
  for (let frame = 0; frame < frames; frame += 1) {
    const value = Math.round(0.5 * Math.sin((2 * Math.PI * TONE_HZ * (offset + frame)) / SYSTEM_AUDIO_SAMPLE_RATE) * 10_000) / 10_000;
    for (let channel = 0; channel < SYSTEM_AUDIO_CHANNELS; channel += 1) samples.push(value);
  }
  return samples;
}

export class FakeSystemAudio {
  /** What system_audio_permission_granted answers. */
  permissionGranted = true;
  /** When the format is announced after a start: at once, after `configDelayMs`, or never. */
  config: "at-once" | "late" | "never" = "at-once";
  configDelayMs = 0;
  running = false;
  private timer: ReturnType<typeof setInterval> | null = null;
  private configTimer: ReturnType<typeof setTimeout> | null = null;
  private sentFrames = 0;

  constructor(private readonly emit: Emit) {}

  register(table: CommandTable): void {
    table.set("system_audio_permission_granted", () => this.permissionGranted);
    table.set("open_screen_recording_settings", () => null);
    table.set("start_system_audio", () => this.start());
    table.set("stop_system_audio", () => this.stop());
  }

  stop(): null {
    this.running = false;
    if (this.timer) clearInterval(this.timer);
    if (this.configTimer) clearTimeout(this.configTimer);
    this.timer = null;
    this.configTimer = null;
    return null;
  }

  private start(): null {
    if (this.running) return null;
    this.running = true;
    this.sentFrames = 0;
    const announce = () => void this.emit("system-audio-config", { sampleRate: SYSTEM_AUDIO_SAMPLE_RATE, channels: SYSTEM_AUDIO_CHANNELS });
    if (this.config === "at-once") setTimeout(announce, 0);
    else if (this.config === "late") this.configTimer = setTimeout(announce, this.configDelayMs);
    this.timer = setInterval(() => {
      const samples = toneSamples(this.sentFrames, FRAMES_PER_EVENT);
      this.sentFrames += FRAMES_PER_EVENT;
      void this.emit("system-audio-data", samples);
    }, DATA_INTERVAL_MS);
    return null;
  }
}
