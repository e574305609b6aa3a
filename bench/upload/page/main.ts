// The upload bench's page: the interface's native upload as the queue runs it (the step machine
// with its real per-pass dependencies), in whichever web view loads it, beside the chunk reads
// alone. Its settings come in the address's fragment as JSON; its report goes to
// `window.__vtUploadBench` (and the document's `data-bench` attribute turns "done").
import { setApiBaseUrl } from "../../../web/app/api/index.ts";
import { createBrowserTokenBackend, saveTokens, setTokenBackend } from "../../../web/app/auth/token-storage.ts";
import type { TokenSet } from "../../../web/app/records/tokens.ts";
import { readRecordingChunk } from "../../../web/app/services/recording-files.ts";
import { useUploadRecoveryStore } from "../../../web/app/services/recovery-index.ts";
import { createNativeUploadDependencies, createUploadPlan, partCountFor, partSizeFor, runQueuedNativeUpload, type UploadOutcome } from "../../../web/upload/index.ts";

interface Settings {
  apiBaseUrl: string;
  tokens: TokenSet;
  userId: string;
  recordingId: string;
  sizeBytes: number;
}

export interface BenchReport {
  readSeconds?: number;
  uploadSeconds?: number;
  outcome?: UploadOutcome;
  error?: string;
}

declare global {
  interface Window {
    __vtUploadBench?: BenchReport;
  }
}

/** Every part read through the host once, in order, without sending it. */
async function readAlone({ recordingId, sizeBytes }: Settings): Promise<number> {
  const partSize = partSizeFor(sizeBytes);
  const started = performance.now();
  for (let part = 0; part < partCountFor(sizeBytes, partSize); part += 1) {
    const offset = part * partSize;
    await readRecordingChunk(recordingId, offset, Math.min(partSize, sizeBytes - offset));
  }
  return (performance.now() - started) / 1000;
}

async function upload({ recordingId, sizeBytes, userId }: Settings): Promise<{ seconds: number; outcome: UploadOutcome }> {
  const now = Date.now();
  const recovery = useUploadRecoveryStore.getState();
  recovery.addPendingSession({
    recoveryId: recordingId,
    type: "recording",
    title: "Upload bench",
    filename: "screen-recording.mov",
    mimeType: "video/quicktime",
    durationMs: 3_600_000,
    blobSizeBytes: sizeBytes,
    createdAt: now,
    localSessionId: `bench-${now}`,
    nativeRecordingId: recordingId,
    upload: createUploadPlan({ fileSizeBytes: sizeBytes, now, ownerUserId: userId }),
  });
  const entry = useUploadRecoveryStore.getState().pendingSessions.find((item) => item.recoveryId === recordingId)!;
  const started = performance.now();
  const outcome = await runQueuedNativeUpload(entry, createNativeUploadDependencies({ signal: new AbortController().signal }));
  return { seconds: (performance.now() - started) / 1000, outcome };
}

async function run(): Promise<BenchReport> {
  const settings = JSON.parse(decodeURIComponent(location.hash.slice(1))) as Settings;
  setApiBaseUrl(settings.apiBaseUrl);
  // The page's own storage, whichever web view it runs in (no keychain is asked).
  localStorage.clear();
  setTokenBackend(createBrowserTokenBackend());
  await saveTokens(settings.tokens, true);
  const readSeconds = await readAlone(settings);
  const { seconds, outcome } = await upload(settings);
  return { readSeconds, uploadSeconds: seconds, outcome };
}

run()
  .catch((error: unknown): BenchReport => ({ error: error instanceof Error ? `${error.name}: ${error.message}` : String(error) }))
  .then((report) => {
    window.__vtUploadBench = report;
    document.documentElement.dataset.bench = "done";
  });
