// The follow-along transcript of a three-hour session (30,000 words, Opus audio) in Debian's
// Chromium, the waveform on: playback at three points of the recording with the words marked and
// scrolled along, then seeks swept across the waveform forwards and back. Main-thread work per
// frame comes from a Chromium trace (the renderer's top-level tasks' thread time summed per
// 16.7 ms frame interval; their wall time, which also counts waiting for a core, is printed
// beside it), beside an empty page of the same build traced for as long; the JavaScript heap is
// sampled throughout and the renderer's peak resident memory read from the kernel. The waveform's
// peaks are in its cache, as on a second visit: decoding three hours in the page is not measured.
// Fails (exit status 1) when the p95 is above 4 ms, the heap above 256 MiB or the renderer above 1 GiB.
import { readdirSync, readFileSync } from "node:fs";
import type { CDPSession, Page } from "playwright-core";
import { startFakeService } from "../../testing/fake-service/index.ts";
import { addLongSession, LONG_SESSION_SECONDS, LONG_SESSION_WORDS, longSessionAudio, longSessionEnvelope } from "../../testing/fake-service/long-session.ts";
import { SEED_USERS } from "../../testing/fake-service/seed.ts";
import { startAppServer } from "../../web/e2e/support/app-server.ts";
import { benchContext, CHROMIUM, chromium, type FrameWork, MiB, percentile, signInThroughStorage, traced } from "../support/browser-bench.ts";

const APP_DIR = process.env.VT_BENCH_APP_DIR ?? "";
const PLAY_MS = Number(process.env.VT_BENCH_PLAY_MS ?? 10_000);
const PLAY_POINTS = [0.1, 0.5, 0.9];
const SEEK_STEPS = 40;
const SEEK_EVERY_MS = 250;
const LOADED_MS = 60_000;
const PEAK_COUNT = 8_000;
const LIMITS = { p95Ms: 4, heapMiB: 256, rendererMiB: 1024 };

/** The largest peak resident size (VmHWM) among this process's Chromium renderers, in bytes. */
function rendererPeakBytes(): number {
  const parentOf = (pid: string) => Number(/^PPid:\s+(\d+)/m.exec(readFileSync(`/proc/${pid}/status`, "utf8"))?.[1] ?? 0);
  const descends = (pid: string) => {
    for (let at = Number(pid), hops = 0; at > 1 && hops < 8; at = parentOf(String(at)), hops += 1) if (at === process.pid) return true;
    return false;
  };
  let peak = 0;
  for (const pid of readdirSync("/proc").filter((name) => /^\d+$/.test(name))) {
    try {
      if (!readFileSync(`/proc/${pid}/cmdline`, "utf8").includes("--type=renderer") || !descends(pid)) continue;
      const kib = Number(/^VmHWM:\s+(\d+) kB/m.exec(readFileSync(`/proc/${pid}/status`, "utf8"))?.[1] ?? 0);
      peak = Math.max(peak, kib * 1024);
    } catch {
      // A process that ended meanwhile.
    }
  }
  return peak;
}

/** Samples the page's used JavaScript heap until stopped; answers the largest sample. */
function sampleHeap(cdp: CDPSession): () => Promise<number> {
  let peak = 0;
  let sampling: Promise<void> = Promise.resolve();
  const timer = setInterval(() => {
    sampling = cdp.send("Runtime.getHeapUsage").then(
      ({ usedSize }) => void (peak = Math.max(peak, usedSize)),
      () => undefined,
    );
  }, 250);
  return async () => {
    clearInterval(timer);
    await sampling;
    return peak;
  };
}

interface Box {
  x: number;
  y: number;
  width: number;
  height: number;
}

/**
 * Where the waveform and the play button are, found once before tracing: a role query walks the
 * page's 30,000 word spans on its main thread (about 100 ms each), which would be measured as the
 * page's own work. The bar does not move while it plays or seeks.
 */
async function controls(page: Page): Promise<{ waveform: Box; play: Box }> {
  const waveform = (await page.getByRole("slider", { name: "Audio waveform, click to seek" }).boundingBox())!;
  const play = (await page.getByRole("button", { name: "Play", exact: true }).boundingBox())!;
  return { waveform, play };
}

const clickAt = (page: Page, box: Box, fraction = 0.5) => page.mouse.click(box.x + box.width * fraction, box.y + box.height / 2);

async function followAlong(page: Page, at: { waveform: Box; play: Box }): Promise<void> {
  for (const point of PLAY_POINTS) {
    process.stderr.write(`playing at ${point * 100} %\n`);
    await clickAt(page, at.waveform, point);
    // The same button pauses.
    await clickAt(page, at.play);
    await page.waitForTimeout(PLAY_MS);
    await clickAt(page, at.play);
  }
}

async function sweepSeeks(page: Page, waveform: Box): Promise<void> {
  process.stderr.write(`sweeping ${SEEK_STEPS * 2} seeks\n`);
  const fractions = Array.from({ length: SEEK_STEPS }, (_, index) => (index + 0.5) / SEEK_STEPS);
  for (const fraction of [...fractions, ...fractions.reverse()]) {
    await clickAt(page, waveform, fraction);
    await page.waitForTimeout(SEEK_EVERY_MS);
  }
}

async function main(): Promise<void> {
  if (!APP_DIR) throw new Error("VT_BENCH_APP_DIR must name a build of the interface");
  const service = await startFakeService();
  const session = addLongSession(service, SEED_USERS.student.id);
  process.stderr.write("making the three-hour recording (cached after the first run)\n");
  await longSessionAudio();
  const app = await startAppServer({ root: APP_DIR, apiOrigin: service.origin });
  const browser = await chromium.launch({ executablePath: CHROMIUM, headless: true, args: ["--autoplay-policy=no-user-gesture-required"] });
  try {
    const context = await benchContext(browser, { viewport: { width: 1280, height: 900 } });
    await signInThroughStorage(context, service, SEED_USERS.student.email);
    const peaks = Array.from({ length: PEAK_COUNT }, (_, index) => longSessionEnvelope(((index + 0.5) * LONG_SESSION_SECONDS) / PEAK_COUNT));
    await context.addInitScript(
      (entry) => localStorage.setItem("vt-waveform-cache", JSON.stringify({ state: { cache: [{ ...entry, cachedAt: Date.now() }] }, version: 0 })),
      { sessionId: session.id, peaks, duration: LONG_SESSION_SECONDS },
    );
    const page = await context.newPage();
    const cdp = await context.newCDPSession(page);
    const heapPeak = sampleHeap(cdp);
    await page.goto(app.url(`/session/${session.id}`));
    await page.locator(".transcript-tiptap span").nth(LONG_SESSION_WORDS - 1).waitFor({ state: "attached", timeout: LOADED_MS });
    await page.getByRole("button", { name: "Waveform" }).click();
    await page.getByRole("slider", { name: "Audio waveform, click to seek" }).waitFor({ timeout: LOADED_MS });
    // The drawn peaks take the cached ones' place a moment after the waveform is made.
    await page.waitForTimeout(1_000);

    const at = await controls(page);
    const playing = await traced(browser, page, () => followAlong(page, at));
    const seeking = await traced(browser, page, () => sweepSeeks(page, at.waveform));
    // Each play was paused again.
    await page.getByRole("button", { name: "Play", exact: true }).waitFor({ timeout: LOADED_MS });
    // A word is spoken when it, or the block or section holding it, is marked.
    const spoken = await page.evaluate(() => Array.from(document.querySelectorAll(".transcript-tiptap p.transcript-block > span")).filter((word) => word.closest("[data-spoken]")).length);
    const heap = await heapPeak();
    const renderer = rendererPeakBytes();
    const tracedMs = (playing.frames + seeking.frames) * (1000 / 60);
    await context.close();

    // The empty page: the same build's shell on a session that does not exist, traced as long.
    const emptyContext = await benchContext(browser, { viewport: { width: 1280, height: 900 } });
    await signInThroughStorage(emptyContext, service, SEED_USERS.student.email);
    const emptyPage = await emptyContext.newPage();
    await emptyPage.goto(app.url("/session/no-such-session"));
    await emptyPage.getByText("Session not found").waitFor({ timeout: LOADED_MS });
    const empty = await traced(browser, emptyPage, () => emptyPage.waitForTimeout(tracedMs));
    await emptyContext.close();

    const p95 = percentile([...playing.buckets, ...seeking.buckets], 0.95);
    const heapMiB = heap / MiB;
    const rendererMiB = renderer / MiB;
    const wallP95 = percentile([...playing.wallBuckets, ...seeking.wallBuckets], 0.95);
    // How many frames are over the limit says whether a few costly moments or every frame misses it.
    const over = (part: FrameWork) => part.buckets.filter((ms) => ms > LIMITS.p95Ms).length;
    const work = (part: FrameWork) => `p95 ${part.p95.toFixed(2)} ms of thread time per frame (wall time ${part.wallP95.toFixed(2)} ms; ${over(part)} frames over ${LIMITS.p95Ms} ms)`;
    console.log(`transcript follow-along playing: ${work(playing)} (${PLAY_POINTS.length} points of ${PLAY_MS / 1000} s, ${playing.frames} frames)`);
    console.log(`transcript seek sweep: ${work(seeking)} (${SEEK_STEPS * 2} seeks, ${seeking.frames} frames; ${spoken} of ${LONG_SESSION_WORDS} words marked spoken at the end)`);
    console.log(`transcript frame wall time: p95 ${wallP95.toFixed(2)} ms per frame, playing and sweep together`);
    console.log(
      `transcript follow-along: ${(LIMITS.p95Ms / p95).toFixed(2)} (p95 ${p95.toFixed(2)} ms per frame, empty page p95 ${empty.p95.toFixed(2)} ms, JS heap peak ${heapMiB.toFixed(0)} MiB, renderer peak ${rendererMiB.toFixed(0)} MiB)`,
    );
    const missed = [
      p95 > LIMITS.p95Ms && `p95 above ${LIMITS.p95Ms} ms`,
      heapMiB > LIMITS.heapMiB && `JS heap above ${LIMITS.heapMiB} MiB`,
      rendererMiB > LIMITS.rendererMiB && `renderer above ${LIMITS.rendererMiB} MiB`,
    ].filter(Boolean);
    if (missed.length > 0) {
      process.stderr.write(`transcript follow-along failed: ${missed.join(", ")}\n`);
      process.exitCode = 1;
    }
  } finally {
    await browser.close();
    await app.stop();
    await service.stop();
  }
}

await main();
