// A queued native recording whose page crashes (CDP Page.crash: no unload code runs, unlike a
// reload or a close) at each point of its upload, held there by the fake service or host, and is
// resumed by a fresh page: the service must assemble the file's exact bytes with one completion.
// The stored index is read first on a static page of the app's origin, as the crash left it. A
// last case kills the whole browser and resumes in a relaunched one on the same profile.
import { createHash, randomBytes } from "node:crypto";
import { existsSync, mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { chromium, type BrowserContext, type Page } from "@playwright/test";
import { FakeDesktopHost, FakeRecordingFiles } from "../../../testing/fake-host/index.ts";
import { sessionByLocalId } from "../../../testing/fake-service/features/uploads.ts";
import { SEED_USERS, type FakeService } from "../../../testing/fake-service/index.ts";
import { STATIC_PAGE_PATH, type AppServer } from "../support/app-server.ts";
import { firstPaint } from "../support/fixtures.ts";
import { CHROMIUM_LAUNCH } from "../support/chromium-launch.ts";
import { installNetworkGuard } from "../support/network-guard.ts";
import { DISK_COMMIT_MS, FIRST_PAINT_MS } from "../support/timeouts.ts";
import { expect, harnessReady, storeDesktopSignIn, test } from "./harness-fixtures.ts";

const PART = 5_242_880;
// Three parts of distinct random bytes: a fixture pattern would repeat across parts, so a swap
// of two of them could not be seen in the assembled object.
const SIZE = 2 * PART + 54_321;
const RECORDING_ID = "screen-recording-crash";
const LOCAL_SESSION_ID = "chromium-crash-resume";
const INDEX_KEY = "vt-upload-recovery";
const CANARY_KEY = "vt-test-unload-ran";
const PART_URL = "^/self/uploads/[^/]+/create-multipart-upload-url$";
const COMPLETION = "^/self/uploads/[^/]+/complete-multipart-upload$";

type Host = FakeDesktopHost<Page>;

interface StoredPlan {
  phase: string;
  uploadId?: string;
  completedParts: { partNumber: number; eTag: string }[];
}

/** A recording file of random bytes in the host's folder; answers its bytes. */
function addRecording(files: FakeRecordingFiles): Buffer {
  const bytes = randomBytes(SIZE);
  writeFileSync(files.addFile(RECORDING_ID, 0), bytes);
  return bytes;
}

const sha256 = (bytes: Buffer) => createHash("sha256").update(bytes).digest("hex");

const acceptedCompletions = (service: FakeService) =>
  service.requests().filter((request) => request.method === "POST" && new RegExp(COMPLETION).test(request.path) && request.status === 200).length;

/** What is wrong with the service's object for the recording: nothing when it holds the file's bytes, completed once. */
function assembledProblems(service: FakeService, uploadId: string, bytes: Buffer): string[] {
  const problems: string[] = [];
  const assembled = service.parts.stats(uploadId).sha256;
  if (assembled !== sha256(bytes)) problems.push(`the assembled SHA-256 ${assembled} is not the file's ${sha256(bytes)}`);
  const completions = acceptedCompletions(service);
  if (completions !== 1) problems.push(`${completions} completions were accepted`);
  return problems;
}

/** Marks localStorage from any unload handler, so a crash that ran one is caught. */
const installUnloadCanary = (page: Page) =>
  page.evaluate((key) => {
    for (const event of ["pagehide", "beforeunload", "unload"]) window.addEventListener(event, () => localStorage.setItem(key, `${localStorage.getItem(key) ?? ""}${event};`));
  }, CANARY_KEY);

/** Plans the recording's upload in the page's recovery index. */
const planUpload = (page: Page) =>
  page.evaluate(
    ([recordingId, fileSize, localSessionId]) => {
      const { recovery, upload } = window.__vtUpload;
      const now = Date.now();
      recovery.getState().addPendingSession({
        recoveryId: recordingId,
        type: "recording",
        title: "Crashed upload",
        filename: "screen-recording.mov",
        mimeType: "video/quicktime",
        durationMs: 95_000,
        blobSizeBytes: fileSize,
        createdAt: now,
        localSessionId,
        nativeRecordingId: recordingId,
        upload: upload.createUploadPlan({ fileSizeBytes: fileSize, now, ownerUserId: "user-student" }),
      });
    },
    [RECORDING_ID, SIZE, LOCAL_SESSION_ID] as const,
  );

/** Runs the indexed entry's upload; answers its outcome once it ends, or at once when not to be awaited. */
const runUpload = (page: Page, awaited: boolean) =>
  page.evaluate(async (wait) => {
    const { recovery, upload } = window.__vtUpload;
    const entry = recovery.getState().pendingSessions[0];
    const running = upload.runQueuedNativeUpload(entry, upload.createNativeUploadDependencies({ signal: new AbortController().signal }));
    if (!wait) return null;
    return { result: await running, left: recovery.getState().pendingSessions.length };
  }, awaited);

const storedPlan = (page: Page) =>
  page.evaluate((key) => (JSON.parse(localStorage.getItem(key) ?? '{"state":{"pendingSessions":[]}}').state.pendingSessions[0]?.upload ?? null) as StoredPlan | null, INDEX_KEY);

const partNumbers = (plan: StoredPlan | null) => plan?.completedParts.map((part) => part.partNumber) ?? null;

/** The origin's storage as the crash left it, read on a page that runs none of the app. */
async function readOnStaticPage(page: Page, app: AppServer) {
  await page.goto(app.url(STATIC_PAGE_PATH), { timeout: FIRST_PAINT_MS });
  expect(await page.evaluate(() => typeof window.__vtUpload)).toBe("undefined");
  return { plan: await storedPlan(page), canary: await page.evaluate((key) => localStorage.getItem(key), CANARY_KEY) };
}

async function openHarnessIn(page: Page, app: AppServer): Promise<void> {
  await firstPaint(page, page.goto(app.url("/"), { timeout: FIRST_PAINT_MS }));
  await harnessReady(page);
}

/** How a point is held: reached() resolves once the upload is there; afterCrash() lets the service or host go on. */
interface Gate {
  reached(): Promise<unknown>;
  afterCrash(): void;
}

/** One API request kept before its route (dropped after the crash: it never ran) or before its answer (sent into the void). */
function apiGate(service: FakeService, pathPattern: string, stage: "route" | "answer", skip = 0): Gate {
  const hold = service.hold({ method: "POST", pathPattern, stage, skip });
  return { reached: () => hold.arrived, afterCrash: () => (stage === "route" ? hold.drop() : hold.release()) };
}

/** One part's PUT kept before it is stored, or stored with its answer kept. Both stay held until the service's reset. */
function partGate(service: FakeService, partNumber: number, hold: true | "answer"): Gate {
  service.parts.addFault({ partNumber, hold, times: 1 });
  const stored = () => service.parts.stats(uploadIdOf(service)!).puts.some((put) => put.partNumber === partNumber && put.status === 200);
  return {
    reached: async () => {
      await service.parts.arrived(partNumber);
      if (hold === "answer") await expect.poll(stored).toBe(true);
    },
    afterCrash: () => {},
  };
}

/** The id of the recording's upload on the service, once created. */
const uploadIdOf = (service: FakeService) => sessionByLocalId(service.state, SEED_USERS.student.id, LOCAL_SESSION_ID)?.uploads[0]?.id;

/** The host's re-check of the file once the completion was answered, kept until the crash; it never answers the dead page. */
function deletionGate(service: FakeService, host: Host): Gate {
  let arrive!: () => void;
  const arrived = new Promise<void>((resolve) => (arrive = resolve));
  const probe = new Map(host.recordings.handlers()).get("probe_recording")!;
  let held = true;
  host.handle("probe_recording", async (args, call) => {
    if (held && acceptedCompletions(service) > 0) {
      held = false;
      arrive();
      return new Promise(() => {});
    }
    return probe(args, call);
  });
  return { reached: () => arrived, afterCrash: () => {} };
}

const POINTS: { name: string; gate: (service: FakeService, host: Host) => Gate; stored: { phase: string; parts: number[] } }[] = [
  { name: "before the first part", gate: (service) => apiGate(service, PART_URL, "route"), stored: { phase: "transferring", parts: [] } },
  { name: "in the middle of a part", gate: (service) => partGate(service, 2, true), stored: { phase: "transferring", parts: [1] } },
  { name: "after a part's PUT, before its ETag is stored", gate: (service) => partGate(service, 2, "answer"), stored: { phase: "transferring", parts: [1] } },
  { name: "between parts", gate: (service) => apiGate(service, PART_URL, "route", 2), stored: { phase: "transferring", parts: [1, 2] } },
  { name: "before the completion", gate: (service) => apiGate(service, COMPLETION, "route"), stored: { phase: "completing", parts: [1, 2, 3] } },
  { name: "after the completion, before its answer", gate: (service) => apiGate(service, COMPLETION, "answer"), stored: { phase: "completing", parts: [1, 2, 3] } },
  { name: "after the completion, before the file's deletion", gate: deletionGate, stored: { phase: "completing", parts: [1, 2, 3] } },
];

test.describe("a page crash during a native upload", () => {
  test.use({ desktopHost: true });
  // Sixteen megabytes through the fake host, the upload twice over: slow on a busy machine.
  test.slow();

  for (const point of POINTS) {
    test(`${point.name}: the resumed upload assembles the same bytes with one completion`, async ({ page, openHarness, fakeService, host, app, context }) => {
      const bytes = addRecording(host!.recordings);
      await openHarness();
      await storeDesktopSignIn(page, fakeService, host!);
      await installUnloadCanary(page);
      const gate = point.gate(fakeService, host!);
      await planUpload(page);
      await runUpload(page, false);
      await gate.reached();
      // Parts reach storage through the index's write delay: the crash comes once they are there.
      await expect.poll(async () => partNumbers(await storedPlan(page))).toEqual(point.stored.parts);

      const crashed = page.waitForEvent("crash");
      const cdp = await context.newCDPSession(page);
      void cdp.send("Page.crash").catch(() => undefined); // never answered: the renderer is gone
      await crashed;
      gate.afterCrash();

      const next = await context.newPage();
      await host!.attach(next);
      const { plan, canary } = await readOnStaticPage(next, app);
      expect(canary).toBeNull();
      expect(plan).toMatchObject({ phase: point.stored.phase, uploadId: expect.any(String) });
      expect(partNumbers(plan)).toEqual(point.stored.parts);

      await openHarnessIn(next, app);
      const outcome = await runUpload(next, true);
      expect(outcome).toMatchObject({ result: { kind: "uploaded", uploadId: plan!.uploadId }, left: 0 });
      expect(assembledProblems(fakeService, plan!.uploadId!, bytes)).toEqual([]);
      expect(host!.recordings.fileIds()).toEqual([]);
    });
  }

  test("the check sees two swapped parts; the canary sees a page's ordinary unload", async ({ page, openHarness, fakeService, host, app }) => {
    const bytes = addRecording(host!.recordings);
    await openHarness();
    await storeDesktopSignIn(page, fakeService, host!);
    await installUnloadCanary(page);
    fakeService.parts.swapOnAssemble(1, 2);
    await planUpload(page);
    expect(await runUpload(page, true)).toMatchObject({ result: { kind: "uploaded" }, left: 0 });
    const uploadId = uploadIdOf(fakeService);
    expect(assembledProblems(fakeService, uploadId!, bytes)).toEqual([expect.stringMatching(/^the assembled SHA-256 \w+ is not the file's \w+$/)]);
    expect((await readOnStaticPage(page, app)).canary).toContain("pagehide;");
  });
});

/** The process id of the browser (not one of its helpers) that runs on this profile. */
function browserPid(profile: string): number {
  for (const name of readdirSync("/proc")) {
    if (!/^\d+$/.test(name)) continue;
    let args: string[];
    try {
      args = readFileSync(`/proc/${name}/cmdline`, "utf8").split("\0");
    } catch {
      continue; // ended meanwhile
    }
    if (args.includes(`--user-data-dir=${profile}`) && !args.some((arg) => arg.startsWith("--type="))) return Number(name);
  }
  throw new Error(`no browser runs on ${profile}`);
}

/** Whether the profile's localStorage on disk holds the text (the browser commits it some seconds after a write). */
function onDisk(profile: string, text: string): boolean {
  const folder = join(profile, "Default", "Local Storage", "leveldb");
  if (!existsSync(folder)) return false;
  // Values are kept as Latin-1 or as UTF-16.
  const forms = [Buffer.from(text, "latin1"), Buffer.from(text, "utf16le")];
  return readdirSync(folder).some((name) => /\.(log|ldb)$/.test(name) && forms.some((form) => readFileSync(join(folder, name)).includes(form)));
}

test("a browser killed mid-part resumes in a relaunched one on the same profile, with the host's state taken over", async ({ fakeService, app }) => {
  test.slow();
  const profile = mkdtempSync(join(tmpdir(), "vt-e2e-crash-profile-"));
  const folder = mkdtempSync(join(tmpdir(), "vt-e2e-crash-host-"));
  const contexts: BrowserContext[] = [];
  const launch = async (recordings?: FakeRecordingFiles) => {
    const context = await chromium.launchPersistentContext(profile, { ...CHROMIUM_LAUNCH, headless: true, serviceWorkers: "block" });
    contexts.push(context);
    const guard = await installNetworkGuard(context);
    const host = await FakeDesktopHost.install(context, { recordings });
    const page = context.pages()[0] ?? (await context.newPage());
    await host.attach(page);
    return { context, guard, host, page };
  };
  try {
    const first = await launch(new FakeRecordingFiles(join(folder, "recordings")));
    const bytes = addRecording(first.host.recordings);
    await openHarnessIn(first.page, app);
    await storeDesktopSignIn(first.page, fakeService, first.host);
    fakeService.parts.addFault({ partNumber: 2, hold: true, times: 1 });
    await planUpload(first.page);
    await runUpload(first.page, false);
    await fakeService.parts.arrived(2);
    const partOne = createHash("md5").update(bytes.subarray(0, PART)).digest("hex");
    // Killed once the profile's disk holds part 1: what the kill loses after that is up to the browser.
    await expect.poll(() => onDisk(profile, partOne), { timeout: DISK_COMMIT_MS }).toBe(true);

    const closed = new Promise((resolve) => first.context.once("close", resolve));
    const pid = browserPid(profile);
    process.kill(pid, "SIGKILL");
    await closed;
    expect(first.guard.blocked).toEqual([]);

    const second = await launch(first.host.recordings);
    second.host.keychain.pair = first.host.keychain.pair;
    for (const [key, value] of first.host.store("auth.json")) second.host.store("auth.json").set(key, value);
    const { plan } = await readOnStaticPage(second.page, app);
    expect(plan).toMatchObject({ phase: "transferring", uploadId: uploadIdOf(fakeService) });
    expect(partNumbers(plan)).toEqual([1]);

    await openHarnessIn(second.page, app);
    expect(await runUpload(second.page, true)).toMatchObject({ result: { kind: "uploaded", uploadId: plan!.uploadId }, left: 0 });
    expect(assembledProblems(fakeService, plan!.uploadId!, bytes)).toEqual([]);
    expect(second.host.recordings.fileIds()).toEqual([]);
    expect(second.guard.blocked).toEqual([]);
  } finally {
    for (const context of contexts) await context.close().catch(() => undefined);
    rmSync(profile, { recursive: true, force: true });
    rmSync(folder, { recursive: true, force: true });
  }
});
