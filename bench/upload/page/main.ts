// The upload bench's page: the interface's native upload as the queue runs it (the step machine
// with its real per-pass dependencies), in whichever web view loads it, beside the chunk reads
// alone. Its settings come in the address's fragment as JSON; its report goes to
// `window.__vtUploadBench` (and the document's `data-bench` attribute turns "done").
import { setApiBaseUrl } from "../../../web/app/api/index.ts";
import { createBrowserTokenBackend, saveTokens, setTokenBackend } from "../../../web/app/auth/token-storage.ts";
import type { TokenSet } from "../../../web/app/records/tokens.ts";
import { readRecordingChunk } from "../../../web/app/services/recording-files.ts";
import { useUploadRecoveryStore } from "../../../web/app/services/recovery-index.ts";
import { createPartUploadUrl, putPart } from "../../../web/upload/upload-api.ts";
import { createNativeUploadDependencies, createUploadPlan, partCountFor, partSizeFor, runQueuedNativeUpload, type UploadOutcome } from "../../../web/upload/index.ts";

interface Settings {
  apiBaseUrl: string;
  tokens: TokenSet;
  userId: string;
  recordingId: string;
  sizeBytes: number;
  /** The uploads that the bare PUTs of barePuts go to (never completed). */
  floorUploadIds: { same: string; fresh: string };
}

export interface BenchReport {
  readSeconds?: number;
  uploadSeconds?: number;
  /** The part of uploadSeconds spent sending the parts. */
  partsSeconds?: number;
  /** The floors of barePuts. */
  bare?: { same: number; fresh: number };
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

/**
 * The web view's floors: the parts PUT one at a time to the same store, the next URL asked for
 * during each send, with no reads and no step machine. "same" sends pieces of one Blob made before
 * the clock starts; "fresh" makes each part's Blob, from bytes copied into new memory as a read
 * leaves them, while the part before it is sent, as the uploader does. Each floor has an upload of
 * its own whose parts the store keeps, as it keeps the interface's and curl's: a store that
 * replaced one part again and again would reuse its memory and take the bodies in faster.
 */
async function barePuts({ floorUploadIds, sizeBytes }: Settings, blobs: "same" | "fresh"): Promise<number> {
  const uploadId = floorUploadIds[blobs];
  const partSize = partSizeFor(sizeBytes);
  const bytes = new Uint8Array(partSize);
  // getRandomValues fills at most 64 KiB a call.
  for (let at = 0; at < partSize; at += 65_536) crypto.getRandomValues(bytes.subarray(at, at + 65_536));
  const one = new Blob([bytes]);
  const parts = partCountFor(sizeBytes, partSize);
  const bodyOf = (part: number) => {
    const length = Math.min(partSize, sizeBytes - part * partSize);
    if (blobs === "fresh") return new Blob([bytes.slice(0, length)]);
    return length === partSize ? one : one.slice(0, length);
  };
  const started = performance.now();
  let next = { url: createPartUploadUrl(uploadId, 1), body: bodyOf(0) };
  for (let part = 0; part < parts; part += 1) {
    const sending = putPart(await next.url, next.body);
    if (part + 1 < parts) next = { url: createPartUploadUrl(uploadId, part + 2), body: bodyOf(part + 1) };
    await sending;
  }
  return (performance.now() - started) / 1000;
}

async function upload({ recordingId, sizeBytes, userId }: Settings): Promise<{ seconds: number; partsSeconds: number; outcome: UploadOutcome }> {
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
  const deps = createNativeUploadDependencies({ signal: new AbortController().signal });
  // The parts' share of the upload: the sends, apart from the probes, the creations and the
  // completion (the store assembles and hashes the whole object before it answers).
  let partsSeconds = 0;
  let sendingParts = false;
  const pageFetch = window.fetch;
  window.fetch = async (input, init) => {
    if (!sendingParts || !String(input instanceof Request ? input.url : input).endsWith("/complete-multipart-upload")) return pageFetch(input, init);
    const completing = performance.now();
    try {
      return await pageFetch(input, init);
    } finally {
      partsSeconds -= (performance.now() - completing) / 1000;
    }
  };
  const sendParts = deps.uploadNativeRecordingParts;
  deps.uploadNativeRecordingParts = async (request) => {
    const sending = performance.now();
    sendingParts = true;
    try {
      return await sendParts(request);
    } finally {
      sendingParts = false;
      partsSeconds += (performance.now() - sending) / 1000;
    }
  };
  const started = performance.now();
  const outcome = await runQueuedNativeUpload(entry, deps).finally(() => (window.fetch = pageFetch));
  return { seconds: (performance.now() - started) / 1000, partsSeconds, outcome };
}

async function run(): Promise<BenchReport> {
  const settings = JSON.parse(decodeURIComponent(location.hash.slice(1))) as Settings;
  setApiBaseUrl(settings.apiBaseUrl);
  // The page's own storage, whichever web view it runs in (no keychain is asked).
  localStorage.clear();
  setTokenBackend(createBrowserTokenBackend());
  await saveTokens(settings.tokens, true);
  const readSeconds = await readAlone(settings);
  const { seconds, partsSeconds, outcome } = await upload(settings);
  const bare = { same: await barePuts(settings, "same"), fresh: await barePuts(settings, "fresh") };
  return { readSeconds, uploadSeconds: seconds, partsSeconds, bare, outcome };
}

run()
  .catch((error: unknown): BenchReport => ({ error: error instanceof Error ? `${error.name}: ${error.message}` : String(error) }))
  .then((report) => {
    window.__vtUploadBench = report;
    document.documentElement.dataset.bench = "done";
  });
