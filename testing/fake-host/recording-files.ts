// The recording-file commands of the fake desktop host, over a real folder of files named
// "<id>.mov". The recorder's state that the host keeps in memory (the active recording, the
// settling set and the probe durations) lives here in the Node half, so it survives reloads and
// crashed pages, and a host installed in a relaunched browser context can take this object over.
// Per command a test can make the next calls fail, hold until released, or (for chunk reads)
// answer fewer bytes than the file has.
import { mkdirSync, readdirSync, lstatSync, readFileSync, rmSync, utimesSync, writeFileSync, openSync, readSync, closeSync } from "node:fs";
import { join } from "node:path";
import type { CommandCall, CommandTable, HostCommandName } from "./command-table.ts";
import { FakeHostError, mainWindowGuard } from "./host-error.ts";

export const CHUNK_LIMIT_BYTES = 16_777_216;
export const SWEEP_AGE_LIMIT_SECONDS = 604_799;
export const MAX_KEPT_IDS = 1_000;
export const ACTIVE_TEXT = "Recording is still being written or finalized";
export const SETTLING_TEXT = "The recording is still finalizing";
export const NOT_FOUND_TEXT = "RECORDING_NOT_FOUND";

const RECORDING_ID = /^[A-Za-z0-9-]{1,80}$/;
const MOV = /\.mov$/i;

export type RecordingFileCommand =
  | "list_recording_files"
  | "read_recording_chunk"
  | "probe_recording"
  | "delete_recording_file"
  | "delete_all_recording_files"
  | "sweep_stale_recordings"
  | "screen_recording_active"
  | "finish_screen_recording";

export type RecordingCommandFault = { fail: unknown } | { hold: true } | { shortBy: number };

/**
 * What one probe of a recording does: answer "settling" or "not-found" errors, find no usable
 * duration, or first rewrite the file with `resizeTo` pattern bytes and then answer as usual.
 */
export type ProbeStep = "settling" | "not-found" | "no-duration" | { resizeTo: number };

/** The byte at `index` of a fixture file: a fixed pattern the host's suite makes the same way. */
export const fixtureByte = (index: number): number => (index * 7 + 3) & 0xff;

const FIXTURE_PERIOD = Buffer.from(Array.from({ length: 256 }, (_, index) => fixtureByte(index)));

export function fixtureBytes(size: number): Buffer {
  // The pattern repeats every 256 bytes.
  return size === 0 ? Buffer.alloc(0) : Buffer.alloc(size, FIXTURE_PERIOD);
}


export class FakeRecordingFiles {
  readonly directory: string;
  activeRecordingId: string | null = null;
  readonly settling = new Set<string>();
  /** Duration answers of probe_recording by id (null: no usable duration); unknown ids answer null. */
  readonly probeDurations = new Map<string, number | null>();
  private readonly faults = new Map<RecordingFileCommand, RecordingCommandFault>();
  private readonly probeScripts = new Map<string, ProbeStep[]>();
  private readonly holds = new Map<RecordingFileCommand, (() => void)[]>();
  private now: () => number;

  constructor(directory: string, options: { now?: () => number } = {}) {
    this.directory = directory;
    this.now = options.now ?? Date.now;
  }

  /** Writes a fixture file of `size` pattern bytes, modified `ageSeconds` ago. */
  addFile(recordingId: string, size: number, ageSeconds = 0): string {
    mkdirSync(this.directory, { recursive: true });
    const path = join(this.directory, `${recordingId}.mov`);
    writeFileSync(path, fixtureBytes(size));
    const modified = (this.now() - ageSeconds * 1000) / 1000;
    utimesSync(path, modified, modified);
    return path;
  }

  /** A capture in progress: its file is written (unlisted while active) until it is finished. */
  startRecording(recordingId: string, size: number, durationMs = 1_000): void {
    this.addFile(recordingId, size);
    this.activeRecordingId = recordingId;
    this.probeDurations.set(recordingId, durationMs);
  }

  /** Removes the file of a recording (a cancelled capture leaves none). */
  removeFile(recordingId: string): void {
    rmSync(join(this.directory, `${recordingId}.mov`), { force: true });
  }

  /** Sets the file's modification time (ms since the epoch). */
  setModifiedMs(recordingId: string, modifiedMs: number): void {
    utimesSync(join(this.directory, `${recordingId}.mov`), modifiedMs / 1000, modifiedMs / 1000);
  }

  /** The next probes of the recording take these steps, one per call, then answer as usual. */
  scriptProbes(recordingId: string, steps: readonly ProbeStep[]): void {
    this.probeScripts.set(recordingId, [...steps]);
  }

  /** Rewrites the file with `size` pattern bytes (the first bytes stay as they were). */
  resizeFile(recordingId: string, size: number): void {
    writeFileSync(join(this.directory, `${recordingId}.mov`), fixtureBytes(size));
  }

  fileIds(): string[] {
    return this.entries().map((entry) => entry.stem).sort();
  }

  /** The next calls of the command fail, hold, or answer short, until clearFault(). */
  setFault(cmd: RecordingFileCommand, fault: RecordingCommandFault): void {
    this.faults.set(cmd, fault);
  }

  clearFault(cmd?: RecordingFileCommand): void {
    if (cmd) this.faults.delete(cmd);
    else this.faults.clear();
    for (const name of cmd ? [cmd] : [...this.holds.keys()]) this.release(name);
  }

  /** Lets the held calls of the command go on. */
  release(cmd: RecordingFileCommand): void {
    for (const resume of this.holds.get(cmd) ?? []) resume();
    this.holds.delete(cmd);
  }

  /** The handlers, by command name. */
  handlers(): [RecordingFileCommand, (args: Record<string, unknown>, call: Pick<CommandCall, "windowLabel">) => Promise<unknown>][] {
    const body = (cmd: RecordingFileCommand, run: (args: Record<string, unknown>) => unknown) =>
      [
        cmd,
        async (args: Record<string, unknown>, call: Pick<CommandCall, "windowLabel">) => {
          mainWindowGuard(call.windowLabel);
          const fault = this.faults.get(cmd);
          if (fault && "fail" in fault) throw new FakeHostError(fault.fail);
          if (fault && "hold" in fault) await new Promise<void>((resume) => this.holds.set(cmd, [...(this.holds.get(cmd) ?? []), resume]));
          return run(args);
        },
      ] as [RecordingFileCommand, (args: Record<string, unknown>, call: Pick<CommandCall, "windowLabel">) => Promise<unknown>];
    return [
      body("list_recording_files", () => this.list()),
      body("read_recording_chunk", (args) => this.read(text(args, "recordingId"), whole(args, "offset"), whole(args, "length"))),
      body("probe_recording", (args) => this.probe(text(args, "recordingId"), flag(args, "skipDuration"))),
      body("delete_recording_file", (args) => this.deleteOne(text(args, "recordingId"))),
      body("delete_all_recording_files", () => this.deleteAll()),
      body("sweep_stale_recordings", (args) => this.sweep(texts(args, "keepRecordingIds"))),
      body("screen_recording_active", () => this.activeRecordingId),
      body("finish_screen_recording", () => this.finish()),
    ];
  }

  private finish(): Record<string, unknown> {
    const recordingId = this.activeRecordingId;
    if (recordingId === null) throw new FakeHostError("No screen recording is active");
    this.activeRecordingId = null;
    let fileSizeBytes = 0;
    try {
      fileSizeBytes = lstatSync(this.pathOf(recordingId)).size;
    } catch {
      fileSizeBytes = 0;
    }
    const durationMs = this.probeDurations.get(recordingId) ?? 0;
    return { recordingId, durationMs, fileSizeBytes, sizeUnknown: false, droppedVideoFrames: 0, droppedSystemAudioBuffers: 0, droppedMicrophoneBuffers: 0 };
  }

  private entries(): { name: string; stem: string; path: string }[] {
    let names: string[];
    try {
      names = readdirSync(this.directory);
    } catch {
      return [];
    }
    return names.filter((name) => MOV.test(name) && name.lastIndexOf(".") > 0).map((name) => ({ name, stem: name.slice(0, -4), path: join(this.directory, name) }));
  }

  private pathOf(recordingId: string): string {
    if (!RECORDING_ID.test(recordingId)) throw new FakeHostError(`Invalid recording id: ${recordingId}`);
    const path = join(this.directory, `${recordingId}.mov`);
    try {
      if (lstatSync(path).isSymbolicLink()) throw new FakeHostError(`Recording path is a symlink: ${recordingId}`);
    } catch (error) {
      if (error instanceof FakeHostError) throw error;
    }
    return path;
  }

  private refuseBusy(recordingId: string): void {
    if (recordingId === this.activeRecordingId) throw new FakeHostError(ACTIVE_TEXT);
    if (this.settling.has(recordingId)) throw new FakeHostError(SETTLING_TEXT);
  }

  private list(): { recordingId: string; fileSizeBytes: number; modifiedMs: number }[] {
    return this.entries().flatMap((entry) => {
      if (entry.stem === this.activeRecordingId || !RECORDING_ID.test(entry.stem)) return [];
      try {
        const info = lstatSync(entry.path);
        if (!info.isFile()) return [];
        return [{ recordingId: entry.stem, fileSizeBytes: info.size, modifiedMs: Math.max(0, Math.trunc(info.mtimeMs)) }];
      } catch {
        return [];
      }
    });
  }

  private read(recordingId: string, offset: number, length: number): Uint8Array {
    this.refuseBusy(recordingId);
    const path = this.pathOf(recordingId);
    let descriptor: number;
    try {
      descriptor = openSync(path, "r");
    } catch (error) {
      throw new FakeHostError(`Cannot open recording file: ${(error as Error).message}`);
    }
    try {
      const size = lstatSync(path).size;
      const fault = this.faults.get("read_recording_chunk");
      const short = fault && "shortBy" in fault ? fault.shortBy : 0;
      const wanted = Math.max(0, Math.min(length, Math.max(0, size - offset), CHUNK_LIMIT_BYTES) - short);
      const buffer = Buffer.alloc(wanted);
      const got = wanted === 0 ? 0 : readSync(descriptor, buffer, 0, wanted, offset);
      return new Uint8Array(buffer.buffer, buffer.byteOffset, got);
    } finally {
      closeSync(descriptor);
    }
  }

  private probe(recordingId: string, skipDuration: boolean): { durationMs: number | null; fileSizeBytes: number } {
    this.refuseBusy(recordingId);
    const path = this.pathOf(recordingId);
    const step = this.probeScripts.get(recordingId)?.shift();
    if (step === "settling") throw new FakeHostError(SETTLING_TEXT);
    if (step === "not-found") throw new FakeHostError(NOT_FOUND_TEXT);
    if (typeof step === "object") this.resizeFile(recordingId, step.resizeTo);
    let size: number;
    try {
      size = lstatSync(path).size;
    } catch {
      throw new FakeHostError(NOT_FOUND_TEXT);
    }
    if (skipDuration) return { durationMs: 0, fileSizeBytes: size };
    return { durationMs: step === "no-duration" ? null : (this.probeDurations.get(recordingId) ?? null), fileSizeBytes: size };
  }

  private deleteOne(recordingId: string): null {
    const path = this.pathOf(recordingId);
    this.refuseBusy(recordingId);
    rmSync(path, { force: true });
    return null;
  }

  private deleteAll(): { deferredRecordingIds: string[] } {
    let exists = true;
    try {
      readdirSync(this.directory);
    } catch {
      exists = false;
    }
    if (!exists) return { deferredRecordingIds: [] };
    const deferred: string[] = [];
    for (const entry of this.entries()) {
      if (entry.stem === this.activeRecordingId) continue;
      rmSync(entry.path, { force: true });
    }
    if (this.activeRecordingId) deferred.push(this.activeRecordingId);
    return { deferredRecordingIds: deferred };
  }

  private sweep(keep: string[]): number {
    if (keep.length > MAX_KEPT_IDS) throw new FakeHostError(`Too many recording ids to keep: ${keep.length} (the limit is ${MAX_KEPT_IDS})`);
    const now = this.now();
    let removed = 0;
    for (const entry of this.entries()) {
      if (entry.stem === this.activeRecordingId || keep.includes(entry.stem)) continue;
      try {
        const info = lstatSync(entry.path);
        if (Math.floor((now - info.mtimeMs) / 1000) <= SWEEP_AGE_LIMIT_SECONDS) continue;
        rmSync(entry.path, { force: true });
        removed += 1;
      } catch {
        // An entry that went meanwhile is no longer there to sweep.
      }
    }
    return removed;
  }
}

function text(args: Record<string, unknown>, name: string): string {
  const value = args[name];
  if (typeof value !== "string") throw new FakeHostError(`invalid args \`${name}\`: expected a string`);
  return value;
}

function whole(args: Record<string, unknown>, name: string): number {
  const value = args[name];
  if (typeof value !== "number" || !Number.isInteger(value) || value < 0) throw new FakeHostError(`invalid args \`${name}\`: expected an unsigned integer`);
  return value;
}

function flag(args: Record<string, unknown>, name: string): boolean {
  const value = args[name];
  if (typeof value !== "boolean") throw new FakeHostError(`invalid args \`${name}\`: expected a boolean`);
  return value;
}

function texts(args: Record<string, unknown>, name: string): string[] {
  const value = args[name];
  if (!Array.isArray(value) || value.some((item) => typeof item !== "string")) throw new FakeHostError(`invalid args \`${name}\`: expected an array of strings`);
  return value as string[];
}

export function registerRecordingFileCommands(table: CommandTable, files: FakeRecordingFiles): void {
  for (const [cmd, handler] of files.handlers()) table.set(cmd as HostCommandName, handler);
}

/** The whole fixture file, for comparing what was read. */
export const readFixture = (files: FakeRecordingFiles, recordingId: string): Buffer => readFileSync(join(files.directory, `${recordingId}.mov`));
