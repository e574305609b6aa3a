// Upload throughput: one fixture of random bytes (1 GiB; VT_BENCH_UPLOAD_BYTES lowers it) sent to
// the fake service's part store with the same part size and count each time (a part-URL request
// and one PUT per part, then the completion):
//   interface  the step machine uploading the fixture as a queued native recording in Debian's
//              Chromium, its parts read through the fake desktop host's chunk reads;
//   curl       `curl -T` of the same parts, in one curl process that reuses its connection.
// Each run ends with the assembled object's SHA-256 compared with the fixture's; a run that fails
// the compare prints no ratio. Beside the ratio the chunk-read rate alone is printed (every part
// read through the host without sending it), so a slow read path is told apart from the upload.
import { spawn } from "node:child_process";
import { createHash, randomBytes } from "node:crypto";
import { closeSync, mkdirSync, mkdtempSync, openSync, readSync, rmSync, writeFileSync, writeSync } from "node:fs";
import { createRequire } from "node:module";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { FakeDesktopHost, FakeRecordingFiles } from "../../testing/fake-host/index.ts";
import { startFakeService, type FakeService } from "../../testing/fake-service/index.ts";
import { SEED_USERS } from "../../testing/fake-service/seed.ts";
import { startAppServer } from "../../web/e2e/support/app-server.ts";

const require = createRequire(new URL("../../web/package.json", import.meta.url));
const { chromium } = require("playwright-core") as typeof import("playwright-core");

const HARNESS_DIR = process.env.VT_BENCH_HARNESS_DIR ?? "";
const CHROMIUM = process.env.VT_CHROMIUM ?? "/usr/bin/chromium";
const SIZE = Number(process.env.VT_BENCH_UPLOAD_BYTES ?? 1_073_741_824);
const RECORDING_ID = "screen-recording-bench";
const MiB = 1_048_576;
// The engine's part geometry (multipart-uploader.ts): at least 5 MiB, at most 9,500 parts.
const PART_SIZE = Math.max(5_242_880, Math.ceil(SIZE / 9_500));
const PART_COUNT = Math.max(1, Math.ceil(SIZE / PART_SIZE));

/** Writes `size` random bytes to `path` and answers their SHA-256. */
function writeFixture(path: string, size: number): string {
  const hash = createHash("sha256");
  const descriptor = openSync(path, "w");
  try {
    for (let written = 0; written < size; ) {
      const chunk = randomBytes(Math.min(16 * MiB, size - written));
      writeSync(descriptor, chunk);
      hash.update(chunk);
      written += chunk.length;
    }
  } finally {
    closeSync(descriptor);
  }
  return hash.digest("hex");
}

/** The fixture's parts as separate files, for curl. */
function splitParts(path: string, folder: string): string[] {
  mkdirSync(folder, { recursive: true });
  const descriptor = openSync(path, "r");
  const buffer = Buffer.alloc(PART_SIZE);
  try {
    return Array.from({ length: PART_COUNT }, (_, index) => {
      const got = readSync(descriptor, buffer, 0, PART_SIZE, index * PART_SIZE);
      const part = join(folder, `part-${index + 1}`);
      writeFileSync(part, buffer.subarray(0, got));
      return part;
    });
  } finally {
    closeSync(descriptor);
  }
}

async function api<T>(service: FakeService, token: string, path: string, body: unknown): Promise<T> {
  const response = await fetch(`${service.apiBaseUrl}${path}`, { method: "POST", headers: { Authorization: `Bearer ${token}`, "Content-Type": "application/json" }, body: JSON.stringify(body) });
  if (!response.ok) throw new Error(`${path} answered ${response.status}`);
  return ((await response.json()) as { data: T }).data;
}

/** curl -T of every part to its signed URL; answers the upload id and the seconds it took. */
async function curlUpload(service: FakeService, token: string, parts: readonly string[]): Promise<{ uploadId: string; seconds: number }> {
  const session = await api<{ id: string }>(service, token, "/self/sessions", { title: "curl", localSessionId: `curl-${Date.now()}` });
  const upload = await api<{ id: string }>(service, token, "/self/uploads", { sessionId: session.id, type: "vt-video", duration: 1_000, mimeType: "video/quicktime", fileExtension: "mov", multipart: true });
  const started = performance.now();
  const urls: string[] = [];
  for (let part = 1; part <= parts.length; part += 1) urls.push(await api<string>(service, token, `/self/uploads/${upload.id}/create-multipart-upload-url`, { partNumber: part }));
  // No "Expect: 100-continue" wait before each body.
  const args = ["--silent", "--show-error", "--fail", "--header", "Expect:", "--output", "/dev/null", "--write-out", "%header{etag}\\n"];
  parts.forEach((file, index) => args.push("-T", file, urls[index]!));
  const tags = await new Promise<string[]>((resolve, reject) => {
    const curl = spawn("curl", args, { stdio: ["ignore", "pipe", "inherit"] });
    let out = "";
    curl.stdout.on("data", (chunk: Buffer) => (out += chunk.toString("utf8")));
    curl.on("error", reject);
    curl.on("close", (code) => (code === 0 ? resolve(out.trim().split("\n")) : reject(new Error(`curl ended with ${code}`))));
  });
  await api(service, token, `/self/uploads/${upload.id}/complete-multipart-upload`, { parts: tags.map((tag, index) => ({ partNumber: index + 1, eTag: tag.replaceAll('"', "") })), compressed: false });
  return { uploadId: upload.id, seconds: (performance.now() - started) / 1000 };
}

async function main(): Promise<void> {
  if (!HARNESS_DIR) throw new Error("VT_BENCH_HARNESS_DIR must name a build of the upload harness page");
  const work = mkdtempSync(join(tmpdir(), "vt-upload-bench-"));
  const service = await startFakeService();
  const app = await startAppServer({ root: HARNESS_DIR, apiOrigin: service.origin });
  const browser = await chromium.launch({ executablePath: CHROMIUM, headless: true });
  try {
    const files = new FakeRecordingFiles(join(work, "recordings"));
    mkdirSync(files.directory, { recursive: true });
    process.stderr.write(`writing a fixture of ${SIZE} random bytes\n`);
    const fixturePath = join(files.directory, `${RECORDING_ID}.mov`);
    const fixtureSha = writeFixture(fixturePath, SIZE);
    const parts = splitParts(fixturePath, join(work, "parts"));

    const account = service.state.findAccountByEmail(SEED_USERS.student.email)!;
    const tokens = service.state.issueTokens(account.user.id);
    const context = await browser.newContext();
    // tsx keeps function names with a helper that the fake host's page script, sent as source
    // text, would not find in the page.
    await context.addInitScript("globalThis.__name = (target) => target;");
    const host = await FakeDesktopHost.install(context, { recordings: files });
    host.keychain.pair = { accessToken: tokens.accessToken, refreshToken: tokens.refreshToken };
    host.store("auth.json").set("accessTokenExpiresAt", tokens.accessTokenExpiresAt);
    host.store("auth.json").set("refreshTokenExpiresAt", tokens.refreshTokenExpiresAt);
    const page = await context.newPage();
    await host.attach(page);
    await page.goto(app.url("/"));
    await page.waitForFunction(() => document.documentElement.dataset.harness === "ready", undefined, { timeout: 60_000 });
    await page.evaluate((user) => localStorage.setItem("user", user), JSON.stringify(account.user));

    process.stderr.write("chunk reads alone\n");
    const readSeconds = await page.evaluate(
      async ([recordingId, size, partSize]) => {
        const { recordingFiles } = (window as unknown as { __vtUpload: { recordingFiles: { readRecordingChunk(id: string, offset: number, length: number): Promise<ArrayBuffer> } } }).__vtUpload;
        const started = performance.now();
        for (let offset = 0; offset < size; offset += partSize) await recordingFiles.readRecordingChunk(recordingId, offset, Math.min(partSize, size - offset));
        return (performance.now() - started) / 1000;
      },
      [RECORDING_ID, SIZE, PART_SIZE] as const,
    );

    process.stderr.write("the interface's upload\n");
    host.commands.length = 0;
    const started = performance.now();
    const outcome = await page.evaluate(
      async ([recordingId, size]) => {
        // eslint-disable-next-line @typescript-eslint/no-explicit-any
        const { recovery, upload } = (window as any).__vtUpload;
        const now = Date.now();
        recovery.getState().addPendingSession({
          recoveryId: recordingId,
          type: "recording",
          title: "Upload bench",
          filename: "screen-recording.mov",
          mimeType: "video/quicktime",
          durationMs: 3_600_000,
          blobSizeBytes: size,
          createdAt: now,
          localSessionId: `bench-${now}`,
          nativeRecordingId: recordingId,
          upload: upload.createUploadPlan({ fileSizeBytes: size, now, ownerUserId: "user-student" }),
        });
        const entry = recovery.getState().pendingSessions.find((item: { recoveryId: string }) => item.recoveryId === recordingId);
        return upload.runQueuedNativeUpload(entry, upload.createNativeUploadDependencies({ signal: new AbortController().signal }));
      },
      [RECORDING_ID, SIZE] as const,
    );
    const interfaceSeconds = (performance.now() - started) / 1000;

    process.stderr.write("curl\n");
    const curl = await curlUpload(service, tokens.accessToken, parts);

    const interfaceSha = outcome?.kind === "uploaded" ? service.parts.stats(outcome.uploadId).sha256 : null;
    const curlSha = service.parts.stats(curl.uploadId).sha256;
    const rate = (seconds: number) => `${(SIZE / MiB / seconds).toFixed(1)} MiB/s`;
    const geometry = `${PART_COUNT} parts of ${PART_SIZE} bytes, ${SIZE} bytes`;
    if (interfaceSha !== fixtureSha || curlSha !== fixtureSha) {
      console.log(`upload through the fake host's chunk reads: FAILED (assembled SHA-256 ${interfaceSha ?? outcome?.kind} / curl ${curlSha} against the fixture's ${fixtureSha}; ${geometry})`);
      process.exitCode = 1;
      return;
    }
    console.log(
      `upload through the fake host's chunk reads: ${(curl.seconds / interfaceSeconds).toFixed(2)} (interface ${interfaceSeconds.toFixed(2)} s, ${rate(interfaceSeconds)}; curl -T ${curl.seconds.toFixed(2)} s, ${rate(curl.seconds)}; chunk reads alone ${rate(readSeconds)}; ${geometry}; SHA-256 equal; target >= 0.8)`,
    );
  } finally {
    await browser.close();
    await app.stop();
    await service.stop();
    rmSync(work, { recursive: true, force: true });
  }
}

await main();
