// Upload throughput: one fixture of random bytes (1 GiB; VT_BENCH_UPLOAD_BYTES lowers it) sent to
// the fake service's part store with the same part size and count each time (a part-URL request
// and one PUT per part, then the completion):
//   fake host  the bench page (bench/upload/page: the step machine uploading the fixture as a
//              queued native recording) in Debian's Chromium (driven over its DevTools pipe,
//              cdp-chromium.ts), its parts read through the fake desktop host's chunk reads (the
//              bytes as messages of its side channel's socket: nothing records this traffic);
//   real host  the same page in the framework's WebKitGTK web view with the application's
//              command table (upload_bench), its parts read with the host's read_recording_chunk;
//   curl       `curl -T` of the same parts, in one curl process that reuses its connection.
// The fake service and its part store run on a worker thread (service-thread.mts), so they and
// the fake host's byte channel answer side by side, as separate programs do.
// Each line's ratio is curl's time over the interface's. Each run ends with the assembled
// object's SHA-256 compared with the fixture's; a run that fails the compare prints no ratio.
// Beside the ratio the chunk-read rate alone is printed (every part read through the host without
// sending it, in the same page), so a slow read path is told apart from the upload; then a part's
// send time (the interface's without its completion, curl's PUTs alone) beside the web view's
// floors, bare PUTs from the same page (one Blob, and a Blob made per part), each with the ratio
// the line would read were the interface's parts sent at that floor.
import { spawn } from "node:child_process";
import { createHash, randomBytes } from "node:crypto";
import { closeSync, linkSync, mkdirSync, mkdtempSync, openSync, readSync, rmSync, writeFileSync, writeSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { FakeDesktopHost, FakeRecordingFiles } from "../../testing/fake-host/index.ts";
import { SEED_USERS } from "../../testing/fake-service/seed.ts";
import { startAppServer } from "../../web/e2e/support/app-server.ts";
import { CdpChromium } from "./cdp-chromium.ts";
import { startServiceThread, type ServiceThread } from "./service-thread.mts";

const PAGE_DIR = process.env.VT_BENCH_PAGE_DIR ?? "";
const HOST_BENCH = process.env.VT_BENCH_UPLOAD_HOST ?? "";
const VIRTUAL_DISPLAY = new URL("../../scripts/virtual-display", import.meta.url).pathname;
const CHROMIUM = process.env.VT_CHROMIUM ?? "/usr/bin/chromium";
const SIZE = Number(process.env.VT_BENCH_UPLOAD_BYTES ?? 1_073_741_824);
const RECORDING_ID = "screen-recording-bench";
const MiB = 1_048_576;
// The engine's part geometry (multipart-uploader.ts): at least 5 MiB, at most 9,500 parts.
const PART_SIZE = Math.max(5_242_880, Math.ceil(SIZE / 9_500));
const PART_COUNT = Math.max(1, Math.ceil(SIZE / PART_SIZE));
// Generous: a gibibyte on a busy two-core machine.
const PAGE_LIMIT_MS = 15 * 60_000;

interface PageReport {
  readSeconds?: number;
  uploadSeconds?: number;
  partsSeconds?: number;
  bare?: { same: number; fresh: number };
  outcome?: { kind: string; uploadId?: string };
  error?: string;
}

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

/** The fixture as the recording a line uploads (the upload deletes it; the fixture stays). */
function placeRecording(fixture: string, recordingsDir: string): void {
  mkdirSync(recordingsDir, { recursive: true });
  linkSync(fixture, join(recordingsDir, `${RECORDING_ID}.mov`));
}

async function api<T>(service: ServiceThread, token: string, path: string, body: unknown): Promise<T> {
  const response = await fetch(`${service.apiBaseUrl}${path}`, { method: "POST", headers: { Authorization: `Bearer ${token}`, "Content-Type": "application/json" }, body: JSON.stringify(body) });
  if (!response.ok) throw new Error(`${path} answered ${response.status}`);
  return ((await response.json()) as { data: T }).data;
}

/** A new multipart upload of the account's, in a session of its own. */
async function openUpload(service: ServiceThread, token: string, title: string): Promise<string> {
  const session = await api<{ id: string }>(service, token, "/self/sessions", { title, localSessionId: `${title}-${Date.now()}` });
  const upload = await api<{ id: string }>(service, token, "/self/uploads", { sessionId: session.id, type: "vt-video", duration: 1_000, mimeType: "video/quicktime", fileExtension: "mov", multipart: true });
  return upload.id;
}

/**
 * curl -T of every part to its signed URL; answers the upload id, the seconds it took (the URLs,
 * the PUTs and the completion, as the interface's time counts them) and those of the PUTs alone.
 */
async function curlUpload(service: ServiceThread, token: string, parts: readonly string[]): Promise<{ uploadId: string; seconds: number; putSeconds: number }> {
  const upload = { id: await openUpload(service, token, "curl") };
  const started = performance.now();
  const urls: string[] = [];
  for (let part = 1; part <= parts.length; part += 1) urls.push(await api<string>(service, token, `/self/uploads/${upload.id}/create-multipart-upload-url`, { partNumber: part }));
  // No "Expect: 100-continue" wait before each body.
  const args = ["--silent", "--show-error", "--fail", "--header", "Expect:", "--output", "/dev/null", "--write-out", "%header{etag}\\n"];
  parts.forEach((file, index) => args.push("-T", file, urls[index]!));
  const putsStarted = performance.now();
  const tags = await new Promise<string[]>((resolve, reject) => {
    const curl = spawn("curl", args, { stdio: ["ignore", "pipe", "inherit"] });
    let out = "";
    curl.stdout.on("data", (chunk: Buffer) => (out += chunk.toString("utf8")));
    curl.on("error", reject);
    curl.on("close", (code) => (code === 0 ? resolve(out.trim().split("\n")) : reject(new Error(`curl ended with ${code}`))));
  });
  const putSeconds = (performance.now() - putsStarted) / 1000;
  await api(service, token, `/self/uploads/${upload.id}/complete-multipart-upload`, { parts: tags.map((tag, index) => ({ partNumber: index + 1, eTag: tag.replaceAll('"', "") })), compressed: false });
  return { uploadId: upload.id, seconds: (performance.now() - started) / 1000, putSeconds };
}

/** The bench page in Chromium with the fake desktop host reading the recordings folder. */
async function inChromium(url: string, recordingsDir: string): Promise<PageReport> {
  const browser = CdpChromium.launch(CHROMIUM);
  try {
    const host = await FakeDesktopHost.install(browser, { recordings: new FakeRecordingFiles(recordingsDir), byteSocket: true });
    const page = await browser.newPage();
    // tsx keeps function names with a helper that the fake host's page script, sent as source
    // text, would not find in the page.
    await page.addInitScript("globalThis.__name = (target) => target;");
    await host.attach(page);
    await page.goto(url);
    const done = "document.documentElement.dataset.bench === 'done'";
    for (const until = Date.now() + PAGE_LIMIT_MS; !(await page.evaluate(done).catch(() => false)); ) {
      if (Date.now() > until) return { error: "the page did not finish in time" };
      await new Promise((resolve) => setTimeout(resolve, 200));
    }
    return ((await page.evaluate("window.__vtUploadBench")) as PageReport | undefined) ?? { error: "the page left no report" };
  } finally {
    await browser.close();
  }
}

/** The bench page in the real host's web view on a virtual display; its report is its last line. */
function inRealHost(fragment: string, dataDir: string): Promise<PageReport> {
  return new Promise((resolve) => {
    const child = spawn("bash", [VIRTUAL_DISPLAY, HOST_BENCH, PAGE_DIR, dataDir, fragment], { stdio: ["ignore", "pipe", "inherit"] });
    let out = "";
    const limit = setTimeout(() => child.kill("SIGTERM"), PAGE_LIMIT_MS);
    child.stdout.on("data", (chunk: Buffer) => (out += chunk.toString("utf8")));
    child.on("error", (error) => resolve({ error: String(error) }));
    child.on("close", (code) => {
      clearTimeout(limit);
      const last = out.trim().split("\n").pop() ?? "";
      try {
        resolve(JSON.parse(last) as PageReport);
      } catch {
        resolve({ error: `upload_bench ended with ${code} and no report` });
      }
    });
  });
}

async function main(): Promise<void> {
  if (!PAGE_DIR) throw new Error("VT_BENCH_PAGE_DIR must name a build of bench/upload/page");
  const work = mkdtempSync(join(tmpdir(), "vt-upload-bench-"));
  // The real host's page is of the application's own origin.
  const service = await startServiceThread(["vantrel-app://localhost"]);
  const app = await startAppServer({ root: PAGE_DIR, apiOrigin: service.origin });
  try {
    process.stderr.write(`writing a fixture of ${SIZE} random bytes\n`);
    const fixture = join(work, "fixture.mov");
    const fixtureSha = writeFixture(fixture, SIZE);
    const parts = splitParts(fixture, join(work, "parts"));

    const signIn = () => service.tokens(SEED_USERS.student.email);
    const settings = async ({ userId, tokens }: Awaited<ReturnType<typeof signIn>>) => {
      const floorUploadIds = { same: await openUpload(service, tokens.accessToken, "floor-same"), fresh: await openUpload(service, tokens.accessToken, "floor-fresh") };
      return encodeURIComponent(JSON.stringify({ apiBaseUrl: service.apiBaseUrl, tokens, userId, recordingId: RECORDING_ID, sizeBytes: SIZE, floorUploadIds }));
    };
    const perPart = (seconds: number) => `${((seconds * 1000) / PART_COUNT).toFixed(1)} ms`;
    const rate = (seconds: number) => `${(SIZE / MiB / seconds).toFixed(1)} MiB/s`;
    const geometry = `${PART_COUNT} parts of ${PART_SIZE} bytes, ${SIZE} bytes`;

    process.stderr.write("curl\n");
    const curl = await curlUpload(service, (await signIn()).tokens.accessToken, parts);
    const curlSha = await service.sha256(curl.uploadId);
    if (curlSha !== fixtureSha) {
      console.log(`upload baseline curl -T: FAILED (assembled SHA-256 ${curlSha} against the fixture's ${fixtureSha}; ${geometry})`);
      process.exitCode = 1;
      return;
    }

    const report = async (name: string, page: PageReport) => {
      const uploadId = page.outcome?.kind === "uploaded" ? page.outcome.uploadId : undefined;
      const sha = uploadId ? await service.sha256(uploadId) : null;
      // The floors' parts (two more copies of the fixture) and the assembled object are not kept
      // past their line.
      await service.dropParts();
      if (sha !== fixtureSha || page.uploadSeconds === undefined || page.readSeconds === undefined || page.partsSeconds === undefined || page.bare === undefined) {
        console.log(`${name}: FAILED (${page.error ?? `outcome ${page.outcome?.kind}`}; assembled SHA-256 ${sha} against the fixture's ${fixtureSha}; ${geometry})`);
        process.exitCode = 1;
        return;
      }
      const seconds = page.uploadSeconds;
      console.log(
        `${name}: ${(curl.seconds / seconds).toFixed(2)} (interface ${seconds.toFixed(2)} s, ${rate(seconds)}; curl -T ${curl.seconds.toFixed(2)} s, ${rate(curl.seconds)}; chunk reads alone ${rate(page.readSeconds)}; a part sent in ${perPart(page.partsSeconds)} by the interface, ${perPart(curl.putSeconds)} by curl, ${perPart(page.bare.same)} by bare PUTs of one Blob (${(curl.seconds / (seconds - page.partsSeconds + page.bare.same)).toFixed(2)} with the parts at that), ${perPart(page.bare.fresh)} by bare PUTs of a Blob made per part (${(curl.seconds / (seconds - page.partsSeconds + page.bare.fresh)).toFixed(2)}); ${geometry}; SHA-256 equal; target >= 0.8)`,
      );
    };

    process.stderr.write("the interface through the fake host\n");
    const chromiumDir = join(work, "chromium", "recordings");
    placeRecording(fixture, chromiumDir);
    await report("upload through the fake host's chunk reads", await inChromium(app.url(`/#${await settings(await signIn())}`), chromiumDir));

    if (HOST_BENCH) {
      process.stderr.write("the interface through the real host\n");
      const dataDir = join(work, "host");
      placeRecording(fixture, join(dataDir, "recordings"));
      await report("upload through the real host's read_recording_chunk", await inRealHost(await settings(await signIn()), dataDir));
    } else {
      console.log("upload through the real host's read_recording_chunk: not run (VT_BENCH_UPLOAD_HOST names no upload_bench)");
    }
  } finally {
    await app.stop();
    await service.stop();
    rmSync(work, { recursive: true, force: true });
  }
}

await main();
