// The interface's side of self-update: asks the host for a newer version, installs it while
// following the download, and keeps the host told whether a recording runs.
import { useEffect } from "react";
import { createLogger } from "../core/logger.ts";
import { call, hasDesktopHost, HOST_EVENTS, listenToHost, valueOrThrow } from "../desktop/index.ts";
import { mirrorRecordingActivity } from "../services/recording-activity.ts";
import { percentOf, readProgress, type DownloadProgress } from "./update-progress.ts";

export { setRecordingActive } from "../services/recording-activity.ts";

const log = createLogger("Updater");

export interface AvailableUpdate {
  version: string;
  /** The release notes; empty when the release has none. */
  notes: string;
}

/** The newer version the host offers, or null (in a browser, or when the check fails). */
export async function checkForUpdate(): Promise<AvailableUpdate | null> {
  if (!hasDesktopHost()) return null;
  const outcome = await call("check_for_update");
  if (!outcome.ok) {
    log.warn("Update check failed", outcome.error);
    return null;
  }
  return outcome.value;
}

/**
 * Downloads and installs the update the last check found; the host restarts the application on
 * success. `onProgress` hears one event per whole per cent (every event while the size is
 * unknown). A failure is raised.
 */
export async function installUpdate(onProgress?: (progress: DownloadProgress) => void): Promise<void> {
  let lastPercent: number | null = null;
  const stop = onProgress
    ? listenToHost(HOST_EVENTS.updateProgress, (event) => {
        const progress = readProgress(event.payload);
        if (!progress) return;
        const percent = percentOf(progress);
        if (percent !== null && percent === lastPercent) return;
        lastPercent = percent;
        onProgress(progress);
      })
    : null;
  try {
    valueOrThrow(await call("install_update"));
  } finally {
    stop?.();
  }
}

/** Keeps the host's recording flag equal to the recording-activity store, in every window. */
export function useRecordingActivityMirror(): void {
  useEffect(() => mirrorRecordingActivity(), []);
}
