// The local data wipe: what the interface keeps on this device about a user goes, except the
// device's own settings; unsent recordings go too unless the caller keeps them. It answers once
// its synchronous steps are done; the native, log, IndexedDB and pop-out tails run on and only
// log their failures (`done` settles when they have, and never rejects).
import { createLogger } from "../core/logger.ts";
import { hasDesktopHost } from "../desktop/index.ts";
import { clearLogFiles, deleteAllRecordingFiles, listRecordingFiles } from "../services/recording-files.ts";
import { clearRecoveryCache } from "../services/recovery-cache.ts";
import { useRecordingActivityStore } from "../services/recording-activity.ts";
import { RECOVERY_INDEX_KEY, useUploadRecoveryStore } from "../services/recovery-index.ts";
import { advanceStoreGeneration } from "../services/store-generation.ts";
import { useUploadProgressStore } from "../services/upload-progress.ts";
import { mergeWipeMarker, removeWipeMarker, WIPE_MARKER_KEY } from "../services/wipe-marker.ts";

const log = createLogger("ClearUserData");

export interface WipeOptions {
  preserveRecordings?: boolean;
}

export interface WipeResult {
  /** Settles when the asynchronous tails have finished. */
  done: Promise<void>;
}

export const KEPT_ALWAYS: readonly string[] = [
  "vt-theme",
  "vt-zoom",
  "vt-data-owner",
  "vt-data-owner-salt",
  WIPE_MARKER_KEY,
  "vt-screen-recording-preferences",
];
export const BOOKMARKS_PREFIX = "vt-bookmarks-";
export const SESSION_PREFETCH_KEY = "vt-session-prefetch";

/** The store resets in their fixed order; each label names its step in the failure warning. */
export const STORE_RESET_ORDER = [
  "upload recovery",
  "upload recovery flush",
  "sessions",
  "folders",
  "instructor",
  "note-taker status",
  "navigation history",
  "dashboard search",
  "popped-out panels",
  "active recording",
  "upload progress",
  "transcript cache",
  "waveform cache",
  "speaker customisations",
  "search history",
  "onboarding",
  "UI preferences",
  "reading voice",
] as const;
export type StoreResetLabel = (typeof STORE_RESET_ORDER)[number];

const storeResets = new Map<StoreResetLabel, () => void>([
  ["upload recovery", () => useUploadRecoveryStore.getState().reset()],
  ["upload recovery flush", () => useUploadRecoveryStore.getState().flush()],
  ["active recording", () => useRecordingActivityStore.getState().deactivate()],
  ["upload progress", () => useUploadProgressStore.getState().reset()],
]);

/** The owner of a store hands its reset to the wipe; answers a function that takes it back. */
export function registerStoreReset(label: StoreResetLabel, reset: () => void): () => void {
  storeResets.set(label, reset);
  return () => {
    if (storeResets.get(label) === reset) storeResets.delete(label);
  };
}

// Until the session workspace hands over its own clear (map, generation and key), only the key goes.
let clearSessionPrefetch: () => void = () => globalThis.sessionStorage.removeItem(SESSION_PREFETCH_KEY);

/** The session workspace hands over how to empty its prefetch cache. */
export function registerSessionPrefetchClear(clear: () => void): void {
  clearSessionPrefetch = clear;
}

type PopoutCloser = () => Promise<void>;
let closePopoutWindows: PopoutCloser | null = null;

/** The desktop bridge hands over how to close every window whose label begins "panel-". */
export function registerPopoutCloser(closer: PopoutCloser | null): void {
  closePopoutWindows = closer;
}

function isKept(key: string, preserveRecordings: boolean): boolean {
  if (KEPT_ALWAYS.includes(key)) return true;
  return preserveRecordings && (key === RECOVERY_INDEX_KEY || key.startsWith(BOOKMARKS_PREFIX));
}

function sweepLocalStorage(preserveRecordings: boolean): void {
  const storage = globalThis.localStorage;
  const doomed: string[] = [];
  for (let index = 0; index < storage.length; index += 1) {
    const key = storage.key(index);
    if (key !== null && key.startsWith("vt-") && !isKept(key, preserveRecordings)) doomed.push(key);
  }
  for (const key of doomed) storage.removeItem(key);
}

function guarded(label: string, step: () => void): void {
  try {
    step();
  } catch (error) {
    log.warn(`Failed to clear ${label}`, error);
  }
}

/** Deletes the native recording files; what survives stays in the wipe marker for a later start. */
async function wipeNativeRecordingFiles(requestedAt: number): Promise<void> {
  let listed: string[] | null = null;
  try {
    listed = (await listRecordingFiles()).map((file) => file.recordingId);
    mergeWipeMarker({ requestedAt, attempts: 0, recordingIds: listed });
  } catch (error) {
    log.error("Could not list the recording files before wiping them", error);
  }
  const { deferredRecordingIds } = await deleteAllRecordingFiles();
  if (deferredRecordingIds.length === 0 && listed !== null) {
    removeWipeMarker();
    return;
  }
  log.error("Native recording files survived the wipe; deferring to next launch", deferredRecordingIds);
  mergeWipeMarker({ requestedAt, attempts: 0, recordingIds: [...(listed ?? []), ...deferredRecordingIds] });
}

export function clearUserData(options: WipeOptions = {}): WipeResult {
  const preserve = options.preserveRecordings === true;
  const tails: Promise<unknown>[] = [];
  const tail = (work: () => Promise<unknown>, onError: (error: unknown) => void) => {
    tails.push(
      Promise.resolve()
        .then(work)
        .catch(onError),
    );
  };

  advanceStoreGeneration();
  guarded("localStorage (initial sweep)", () => sweepLocalStorage(preserve));

  const activity = useRecordingActivityStore.getState();
  const activeRecordingId = activity.isActive && activity.localSessionId !== "" ? activity.localSessionId : null;

  for (const label of STORE_RESET_ORDER) {
    if (label === "upload recovery" && preserve) continue;
    const reset = storeResets.get(label);
    if (reset) guarded(label, reset);
  }
  guarded("session prefetch cache", () => clearSessionPrefetch());

  if (!preserve) {
    if (hasDesktopHost()) {
      const marker = mergeWipeMarker({ attempts: 0, recordingIds: activeRecordingId ? [activeRecordingId] : [], requestedAt: Date.now() });
      tail(
        () => wipeNativeRecordingFiles(marker.requestedAt),
        (error) => log.error("Failed to clear native recording files; deferring to next launch", error),
      );
    }
    tail(clearLogFiles, (error) => log.error("Failed to clear the desktop log files", error));
    if (typeof globalThis.indexedDB !== "undefined") {
      tail(() => clearRecoveryCache(), (error) => log.error("Failed to clear recovery blobs from IndexedDB", error));
    }
  }

  guarded("pop-out windows", () => {
    const closer = closePopoutWindows;
    if (closer) tail(closer, (error) => log.warn("Failed to close pop-out windows", error));
  });
  guarded("localStorage (final sweep)", () => sweepLocalStorage(preserve));

  return { done: Promise.all(tails).then(() => undefined) };
}
