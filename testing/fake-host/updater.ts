// The fake host's self-update: check_for_update answers what the test set (an update, null or an
// error), install_update sends the scripted "vt:update-progress" events to the window "main" and
// then answers null or an error, and set_recording_active keeps the flag. All three are for the
// window "main" only, with the host's own texts.
import type { CommandTable } from "./command-table.ts";
import { FakeHostError, mainWindowGuard } from "./host-error.ts";

export interface FakeAvailableUpdate {
  version: string;
  notes: string | null;
}

const RECORDING_IN_PROGRESS = "A recording is in progress. Finish it before updating.";
const NOTHING_PENDING = "No update to install. Check for one first.";

export class FakeUpdater {
  /** What check_for_update offers; null for no newer version. */
  available: FakeAvailableUpdate | null = null;
  /** When set, check_for_update fails with this text. */
  checkError: string | null = null;
  /** The payloads install_update sends, in order (any value, to try malformed ones). */
  progress: unknown[] = [];
  /** When set, install_update fails with this text after its progress. */
  installError: string | null = null;
  /** The flag set_recording_active keeps; install_update refuses while it is set. */
  recordingActive = false;
  private pending: FakeAvailableUpdate | null = null;
  private held: Promise<void> | null = null;
  private release: (() => void) | null = null;

  /** install_update waits after its progress until releaseInstall(). */
  holdInstall(): void {
    this.held = new Promise((resolve) => (this.release = resolve));
  }

  releaseInstall(): void {
    this.release?.();
    this.held = null;
    this.release = null;
  }

  register(table: CommandTable, emitToMain: (event: string, payload: unknown) => Promise<void>): void {
    table.set("check_for_update", (_args, call) => {
      mainWindowGuard(call.windowLabel);
      if (this.checkError !== null) throw new FakeHostError(this.checkError);
      this.pending = this.available ? { ...this.available } : null;
      return this.pending;
    });
    table.set("install_update", async (_args, call) => {
      mainWindowGuard(call.windowLabel);
      if (this.recordingActive) throw new FakeHostError(RECORDING_IN_PROGRESS);
      if (!this.pending) throw new FakeHostError(NOTHING_PENDING);
      for (const payload of this.progress) await emitToMain("vt:update-progress", payload);
      if (this.held) await this.held;
      if (this.installError !== null) throw new FakeHostError(this.installError);
      return null;
    });
    table.set("set_recording_active", (args, call) => {
      mainWindowGuard(call.windowLabel);
      if (typeof args.active !== "boolean") throw new FakeHostError("invalid args for command set_recording_active: active must be a boolean");
      this.recordingActive = args.active;
      return null;
    });
  }
}
