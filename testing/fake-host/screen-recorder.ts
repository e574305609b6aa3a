// The screen recorder of the fake desktop host, in its Node half: the capture sources and
// microphones it lists, the start with the host's refusals (or held until released), the preview
// pump on the page's channel (at most two frames unacknowledged; the rest are dropped and
// counted), pause and resume on a pause-adjusted clock that tests can set, the level bands while
// system audio is on, and scripted state events. The recording's file lives in the host's
// recording files when it has them.
import type { ChannelSender, CommandCall, CommandTable, HostCommandName } from "./command-table.ts";
import { FakeHostError, mainWindowGuard } from "./host-error.ts";
import type { FakeRecordingFiles } from "./recording-files.ts";

export const NO_RECORDING_TEXT = "No screen recording is active";
export const ALREADY_ACTIVE_TEXT = "A screen recording is already active";
export const MAX_UNACKNOWLEDGED_FRAMES = 2;
export const LEVEL_BANDS = 16;

export interface FakeCaptureSource {
  id: string;
  name: string;
  sourceType: "screen" | "window";
  thumbnail: string | null;
  width: number;
  height: number;
  screenNumber?: number;
  isPrimary?: boolean;
}

/** A 1 × 1 PNG, grey: enough for a card's picture. */
export const THUMBNAIL_DATA_URL =
  "data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mN4+P/vfwAJVAPSZE3O2gAAAABJRU5ErkJggg==";

export const DEFAULT_CAPTURE_SOURCES: readonly FakeCaptureSource[] = [
  { id: "screen:0", name: "Built-in Display", sourceType: "screen", thumbnail: THUMBNAIL_DATA_URL, width: 2880, height: 1800, screenNumber: 1, isPrimary: true },
  { id: "screen:1", name: "External Display", sourceType: "screen", thumbnail: THUMBNAIL_DATA_URL, width: 1920, height: 1080, screenNumber: 2, isPrimary: false },
  { id: "window:42", name: "Lecture notes", sourceType: "window", thumbnail: null, width: 1280, height: 800 },
];

export type StartRefusal = { kind: "permission" | "sourceNotFound" | "lowDisk" | "failed"; message: string } | string;

export interface FakeRecording {
  recordingId: string;
  sourceId: string;
  systemAudio: boolean;
  micDeviceUid: string | null;
  quality: string;
  paused: boolean;
  previewEnabled: boolean;
}

const QUALITIES = new Set(["smaller", "balanced", "sharper"]);
type Emit = (event: string, payload: unknown) => Promise<void>;

export class FakeScreenRecorder {
  /** What list_capture_sources answers; "fail" rejects it. */
  sources: readonly FakeCaptureSource[] | "fail" = DEFAULT_CAPTURE_SOURCES;
  audioInputs: { uid: string; name: string }[] = [{ uid: "BuiltInMicrophoneDevice", name: "MacBook Pro Microphone" }];
  active: FakeRecording | null = null;
  /** Frames sent and not yet acknowledged; frames offered beyond the limit are dropped. */
  unacknowledged = 0;
  droppedFrames = 0;
  /** The bytes of the recording's file when the host keeps recording files. */
  fileSize = 4_096;
  private refusals: StartRefusal[] = [];
  private holdStart = false;
  private heldStarts: (() => void)[] = [];
  private preview: ChannelSender | null = null;
  private elapsedBase = 0;
  private runningSince: number | null = null;
  private readonly now: () => number;
  private readonly emit: Emit;
  private readonly files: FakeRecordingFiles | null;

  constructor(emit: Emit, files: FakeRecordingFiles | null, options: { now?: () => number } = {}) {
    this.emit = emit;
    this.files = files;
    this.now = options.now ?? Date.now;
  }

  /** The next start is refused with this host error (a StartRecordingError or a text). */
  refuseNextStart(refusal: StartRefusal): void {
    this.refusals.push(refusal);
  }

  /** Starts wait until releaseStarts() (the recording is already active on the host meanwhile). */
  holdStarts(hold = true): void {
    this.holdStart = hold;
    if (!hold) this.releaseStarts();
  }

  releaseStarts(): void {
    for (const resume of this.heldStarts.splice(0)) resume();
  }

  /** Sets the pause-adjusted media time of the running recording. */
  setElapsedMs(ms: number): void {
    this.elapsedBase = ms;
    if (this.runningSince !== null) this.runningSince = this.now();
  }

  elapsedMs(): number {
    if (!this.active) return 0;
    return this.elapsedBase + (this.runningSince === null ? 0 : this.now() - this.runningSince);
  }

  /** Offers one preview frame: sent when enabled and fewer than two wait for acknowledgement. */
  async pumpFrame(bytes: Uint8Array = Uint8Array.from([0xff, 0xd8, 0xff, 0xd9])): Promise<boolean> {
    if (!this.active || !this.preview || !this.active.previewEnabled) return false;
    if (this.unacknowledged >= MAX_UNACKNOWLEDGED_FRAMES) {
      this.droppedFrames += 1;
      return false;
    }
    this.unacknowledged += 1;
    await this.preview.send(bytes);
    return true;
  }

  /** A message of any form on the preview channel (a list of byte values, or something else). */
  async sendPreviewMessage(message: unknown): Promise<void> {
    await this.preview?.send(message);
  }

  /** The system-audio bands (16 by default): emitted only while system audio is recorded. */
  async emitLevels(bands: readonly number[] = Array.from({ length: LEVEL_BANDS }, (_, index) => index / LEVEL_BANDS)): Promise<boolean> {
    if (!this.active?.systemAudio) return false;
    await this.emit("vt:screen-recording-levels", { source: "system", bands: [...bands] });
    return true;
  }

  /** A recorder state event, as the host sends it ({state, reason}). */
  async emitState(payload: unknown): Promise<void> {
    await this.emit("vt:screen-recording-state", payload);
  }

  handlers(): [HostCommandName, (args: Record<string, unknown>, call: Pick<CommandCall, "windowLabel"> & Partial<CommandCall>) => unknown][] {
    const guarded =
      (run: (args: Record<string, unknown>, call: Pick<CommandCall, "windowLabel"> & Partial<CommandCall>) => unknown) =>
      (args: Record<string, unknown>, call: Pick<CommandCall, "windowLabel"> & Partial<CommandCall>) => {
        mainWindowGuard(call.windowLabel);
        return run(args, call);
      };
    const rows: [HostCommandName, (args: Record<string, unknown>, call: Pick<CommandCall, "windowLabel"> & Partial<CommandCall>) => unknown][] = [
      ["list_capture_sources", guarded(() => this.listSources())],
      ["list_audio_input_devices", guarded(() => this.audioInputs.map((device) => ({ ...device })))],
      ["start_screen_recording", (args, call) => this.start(args, call)],
      ["acknowledge_preview_frame", guarded(() => this.acknowledge())],
      ["set_screen_recording_preview_enabled", guarded((args) => this.setPreviewEnabled(args))],
      ["pause_screen_recording", guarded(() => this.pause())],
      ["resume_screen_recording", guarded(() => this.resume())],
      ["screen_recording_elapsed_ms", guarded(() => Math.max(0, Math.round(this.elapsedMs())))],
      ["cancel_screen_recording", guarded(() => this.cancel())],
    ];
    if (!this.files) {
      rows.push(["finish_screen_recording", guarded(() => this.finishWithoutFiles())]);
      rows.push(["screen_recording_active", guarded(() => this.active?.recordingId ?? null)]);
    }
    return rows;
  }

  /** Forgets the recorder's side of a recording the recording files have finished. */
  onFinished(): void {
    this.stopRecording();
  }

  private listSources(): FakeCaptureSource[] {
    if (this.sources === "fail") throw new FakeHostError("Failed to list capture sources");
    return this.sources.map((source) => ({ ...source }));
  }

  private async start(args: Record<string, unknown>, call: Pick<CommandCall, "windowLabel"> & Partial<CommandCall>): Promise<null> {
    const refuse = (refusal: StartRefusal): never => {
      throw new FakeHostError(typeof refusal === "string" ? { kind: "failed", message: refusal } : refusal);
    };
    if (call.windowLabel !== "main") refuse(`This command may only be invoked from the 'main' window, not '${call.windowLabel}'.`);
    const options = args.options as Record<string, unknown> | undefined;
    if (!options || typeof options !== "object") refuse("invalid args `options` for command `start_screen_recording`: expected an object");
    const { recordingId, sourceId, systemAudio, micDeviceUid, quality } = options!;
    if (typeof recordingId !== "string" || typeof sourceId !== "string" || typeof systemAudio !== "boolean") refuse("invalid args `options` for command `start_screen_recording`");
    if (micDeviceUid !== null && typeof micDeviceUid !== "string") refuse("invalid args `options` for command `start_screen_recording`: micDeviceUid");
    if (typeof quality !== "string" || !QUALITIES.has(quality)) refuse("invalid args `options` for command `start_screen_recording`: quality");
    if (!/^(screen|window):\d+$/.test(sourceId as string)) refuse(`Unrecognised capture source id: ${sourceId as string}`);
    if (this.active) refuse(ALREADY_ACTIVE_TEXT);
    const refusal = this.refusals.shift();
    if (refusal !== undefined) refuse(refusal);
    const sources = this.sources === "fail" ? [] : this.sources;
    if (!sources.some((source) => source.id === sourceId)) refuse({ kind: "sourceNotFound", message: "Capture source not found (was the display or window closed?)" });
    this.preview = call.channel ? call.channel(args.preview) : null;
    this.active = {
      recordingId: recordingId as string,
      sourceId: sourceId as string,
      systemAudio: systemAudio as boolean,
      micDeviceUid: micDeviceUid as string | null,
      quality: quality as string,
      paused: false,
      previewEnabled: true,
    };
    this.unacknowledged = 0;
    this.droppedFrames = 0;
    this.elapsedBase = 0;
    this.runningSince = this.now();
    this.files?.startRecording(recordingId as string, this.fileSize, 0);
    if (this.holdStart) await new Promise<void>((resume) => this.heldStarts.push(resume));
    return null;
  }

  private acknowledge(): null {
    this.unacknowledged = Math.max(0, this.unacknowledged - 1);
    return null;
  }

  private requireActive(): FakeRecording {
    if (!this.active) throw new FakeHostError(NO_RECORDING_TEXT);
    return this.active;
  }

  private setPreviewEnabled(args: Record<string, unknown>): null {
    if (typeof args.enabled !== "boolean") throw new FakeHostError("invalid args `enabled` for command `set_screen_recording_preview_enabled`: expected a boolean");
    this.requireActive().previewEnabled = args.enabled;
    return null;
  }

  private pause(): null {
    const active = this.requireActive();
    if (!active.paused && this.runningSince !== null) {
      this.elapsedBase += this.now() - this.runningSince;
      this.runningSince = null;
    }
    active.paused = true;
    return null;
  }

  private resume(): null {
    const active = this.requireActive();
    if (active.paused) this.runningSince = this.now();
    active.paused = false;
    return null;
  }

  private cancel(): null {
    const active = this.requireActive();
    this.stopRecording();
    if (this.files) {
      this.files.activeRecordingId = null;
      this.files.probeDurations.delete(active.recordingId);
      try {
        this.files.removeFile(active.recordingId);
      } catch {
        // no file to remove
      }
    }
    return null;
  }

  private finishWithoutFiles(): Record<string, unknown> {
    const active = this.requireActive();
    const durationMs = Math.round(this.elapsedMs());
    this.stopRecording();
    return { recordingId: active.recordingId, durationMs, fileSizeBytes: 0, sizeUnknown: false, droppedVideoFrames: 0, droppedSystemAudioBuffers: 0, droppedMicrophoneBuffers: 0 };
  }

  private stopRecording(): void {
    this.active = null;
    this.preview = null;
    this.runningSince = null;
    this.unacknowledged = 0;
    this.releaseStarts();
  }
}

/** The recorder's commands; a finish of the recording files also ends the recorder's recording. */
export function registerScreenRecorderCommands(table: CommandTable, recorder: FakeScreenRecorder, files: FakeRecordingFiles | null): void {
  for (const [cmd, handler] of recorder.handlers()) table.set(cmd, handler as (args: Record<string, unknown>, call: CommandCall) => unknown);
  const finish = table.get("finish_screen_recording");
  if (!files || !finish) return;
  table.set("finish_screen_recording", async (args, call) => {
    const active = recorder.active;
    if (active && files.activeRecordingId === active.recordingId) files.probeDurations.set(active.recordingId, Math.round(recorder.elapsedMs()));
    const outcome = await finish(args, call);
    recorder.onFinished();
    return outcome;
  });
}
