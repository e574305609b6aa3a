// Live captions end to end, in Debian's Chromium: the fake speech-to-text socket plays two hours
// of simulated captions at 10 updates a second (a partial line growing word by word, committed as
// a block about every 3 s) to a captioner page, which writes them into the shared caption
// document that a guest page follows through the collaboration server.
//   latency: every update carries a mark; its send time is taken in the fake service just
//            before the frame goes out, its paint time in each page as the first animation frame
//            after the mark is in the DOM, both on the wall clock. The first and last 2 minutes
//            play at the real rate and are what the percentiles count; between them the same
//            path plays faster (--speed, 20 times by default) unless --realtime is given.
//   memory:  each page's JavaScript heap after a forced collection at the 10-minute and 2-hour
//            marks, and the partial-line nodes left in each page at the end.
import { createRequire } from "node:module";
import type { CDPSession, Page } from "playwright-core";
import { captionsControl } from "../../testing/fake-service/features/captions.ts";
import { CAPTION_TASKS } from "../../testing/fake-service/features/sessions.ts";
import { startFakeService } from "../../testing/fake-service/index.ts";
import { SEED_USERS } from "../../testing/fake-service/seed.ts";
import { startCollabServerProcess } from "../../web/e2e/notes/collab-server.ts";
import { startAppServer } from "../../web/e2e/support/app-server.ts";

const require = createRequire(new URL("../../web/package.json", import.meta.url));
const { chromium } = require("playwright-core") as typeof import("playwright-core");

const APP_DIR = process.env.VT_BENCH_APP_DIR ?? "";
const COLLAB_TOKEN = process.env.VT_BENCH_COLLAB_TOKEN ?? "";
const CHROMIUM = process.env.VT_CHROMIUM ?? "/usr/bin/chromium";
const args = process.argv.slice(2);
const REALTIME = args.includes("--realtime");
const speedAt = args.indexOf("--speed");
const SPEED = REALTIME ? 1 : speedAt >= 0 ? Number(args[speedAt + 1]) || 20 : 20;

const UPDATE_MS = 100;
const TOTAL_UPDATES = 2 * 60 * 60 * (1000 / UPDATE_MS);
const EDGE_UPDATES = 2 * 60 * (1000 / UPDATE_MS); // the real-rate stretches at both ends
const TEN_MINUTES = 10 * 60 * (1000 / UPDATE_MS);
const BLOCK_UPDATES = 30; // a committed block about every 3 s
const SESSION = CAPTION_TASKS.london;
const WORDS = "the cell membrane controls what enters and leaves while proteins carry signals across it so every part of the cell can respond".split(" ");

const mark = (n: number) => `‹${n}›`;
const wallNow = () => performance.timeOrigin + performance.now();
const sleep = (ms: number) => new Promise((resolve) => setTimeout(resolve, Math.max(0, ms)));

// In the page: the first animation frame after a new mark is in the DOM, on the wall clock. Marks
// only grow, so the highest one seen is all the page keeps besides what the bench drains. A text,
// not a function: the bench's own transform would name its inner functions with a helper that
// the page does not have.
const WATCH_MARKS = `{
  const painted = [];
  let highest = -1;
  window.__painted = painted;
  const scan = (text) => {
    if (!text) return;
    for (const match of text.matchAll(/‹(\\d+)›/g)) {
      const n = Number(match[1]);
      if (n <= highest) continue;
      highest = n;
      requestAnimationFrame((frame) => painted.push(n, performance.timeOrigin + frame));
    }
  };
  const observer = new MutationObserver((records) => {
    for (const record of records) {
      if (record.type === "characterData") scan(record.target.nodeValue);
      else for (const node of record.addedNodes) scan(node.textContent);
    }
  });
  const start = () => observer.observe(document.body, { subtree: true, childList: true, characterData: true });
  if (document.body) start();
  else addEventListener("DOMContentLoaded", start);
}`;

interface Watched {
  name: string;
  page: Page;
  cdp: CDPSession;
  paints: Float64Array;
}

async function drain(watched: Watched): Promise<void> {
  const pairs = await watched.page.evaluate(() => (window as unknown as { __painted: number[] }).__painted.splice(0));
  for (let index = 0; index < pairs.length; index += 2) watched.paints[pairs[index]!] = pairs[index + 1]!;
}

async function heapAfterCollection(watched: Watched): Promise<number> {
  await watched.cdp.send("HeapProfiler.collectGarbage");
  return (await watched.cdp.send("Runtime.getHeapUsage")).usedSize;
}

function percentile(values: readonly number[], share: number): number {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.ceil(share * sorted.length) - 1)] ?? Number.NaN;
}

const MB = 1024 * 1024;

async function main(): Promise<void> {
  if (!APP_DIR || !COLLAB_TOKEN) throw new Error("VT_BENCH_APP_DIR and VT_BENCH_COLLAB_TOKEN must name a build of the interface and its collaboration token");
  const service = await startFakeService();
  const collab = await startCollabServerProcess({ token: COLLAB_TOKEN });
  const app = await startAppServer({ root: APP_DIR, apiOrigin: service.origin, collabUrl: collab.url, sttUrl: service.origin.replace(/^http:/, "ws:") });
  const stt = captionsControl(service.state);
  const browser = await chromium.launch({ executablePath: CHROMIUM, headless: true, args: ["--use-fake-ui-for-media-stream", "--use-fake-device-for-media-stream"] });
  try {
    const account = service.state.findAccountByEmail(SEED_USERS.noteTaker.email)!;
    const tokens = service.state.issueTokens(account.user.id);
    const captionerContext = await browser.newContext({ viewport: { width: 1280, height: 800 } });
    await captionerContext.addInitScript((entries) => {
      for (const [key, value] of Object.entries(entries)) localStorage.setItem(key, value);
    }, { accessToken: tokens.accessToken, accessTokenExpiresAt: tokens.accessTokenExpiresAt, refreshToken: tokens.refreshToken, refreshTokenExpiresAt: tokens.refreshTokenExpiresAt, user: JSON.stringify(account.user) });
    await captionerContext.addInitScript({ content: WATCH_MARKS });
    const guestContext = await browser.newContext({ viewport: { width: 1280, height: 800 } });
    await guestContext.addInitScript({ content: WATCH_MARKS });

    const captionerPage = await captionerContext.newPage();
    await captionerPage.goto(app.url(`/captioner/${SESSION}`));
    await captionerPage.getByText("Synced").waitFor({ timeout: 60_000 });
    await captionerPage.getByText("Loading microphones...").first().waitFor({ state: "detached", timeout: 60_000 });
    const guestPage = await guestContext.newPage();
    await guestPage.goto(app.url(`/join/${SESSION}`));
    await guestPage.getByText("Connected", { exact: true }).waitFor({ timeout: 60_000 });
    await captionerPage.getByRole("button", { name: "Start captioning" }).click();
    await captionerPage.getByRole("button", { name: "Pause" }).waitFor({ timeout: 60_000 });

    const pages: Watched[] = [];
    for (const [name, page] of [["captioner", captionerPage], ["guest", guestPage]] as const) {
      pages.push({ name, page, cdp: await page.context().newCDPSession(page), paints: new Float64Array(TOTAL_UPDATES).fill(Number.NaN) });
    }
    const sent = new Float64Array(TOTAL_UPDATES).fill(Number.NaN);
    const heap = new Map<string, { early: number; late: number }>();
    const drainAll = () => Promise.all(pages.map(drain));

    // Updates are scheduled on absolute times, so a slow step does not slow the ones after it;
    // the clock stops while the heap is measured.
    let clock = wallNow();
    let lastDrain = clock;
    const fastFrom = EDGE_UPDATES;
    const fastTo = TOTAL_UPDATES - EDGE_UPDATES;
    let drainMs = 0;
    for (let n = 0; n < TOTAL_UPDATES; n += 1) {
      if (n === fastTo && SPEED !== 1) {
        // The last real-rate stretch starts once both pages have painted the fast one's end.
        const waitFrom = wallNow();
        while (pages.some((watched) => Number.isNaN(watched.paints[fastTo - 1]!)) && wallNow() - waitFrom < 120_000) {
          await drainAll();
          await sleep(50);
        }
        drainMs = wallNow() - waitFrom;
        clock = wallNow();
      }
      clock += n >= fastFrom && n < fastTo ? UPDATE_MS / SPEED : UPDATE_MS;
      await sleep(clock - wallNow());
      const inBlock = n % BLOCK_UPDATES;
      const words = WORDS.slice(0, (inBlock % WORDS.length) + 1).join(" ");
      const message =
        inBlock === BLOCK_UPDATES - 1
          ? { message_type: "committed_transcript_with_timestamps", text: `${words} ${mark(n)}.` }
          : { message_type: "partial_transcript", text: `${words} ${mark(n)}` };
      sent[n] = wallNow();
      if (!stt.inject({ send: message })) throw new Error(`the speech-to-text connection closed at update ${n}`);
      if (wallNow() - lastDrain > 1_000) {
        lastDrain = wallNow();
        await drainAll();
        if (n % 6_000 === 0) process.stderr.write(`\rupdate ${n} of ${TOTAL_UPDATES}`);
      }
      if (n === TEN_MINUTES) {
        const pausedAt = wallNow();
        for (const watched of pages) heap.set(watched.name, { early: await heapAfterCollection(watched), late: Number.NaN });
        clock += wallNow() - pausedAt;
      }
    }
    process.stderr.write("\n");
    const waitFrom = wallNow();
    while (pages.some((watched) => Number.isNaN(watched.paints[TOTAL_UPDATES - 1]!)) && wallNow() - waitFrom < 30_000) {
      await drainAll();
      await sleep(50);
    }
    await drainAll();

    for (const watched of pages) {
      heap.get(watched.name)!.late = await heapAfterCollection(watched);
      const latencies = (from: number, to: number) => {
        const out: number[] = [];
        for (let n = from; n < to; n += 1) if (!Number.isNaN(watched.paints[n]!)) out.push(watched.paints[n]! - sent[n]!);
        return out;
      };
      const edges = [...latencies(0, fastFrom), ...latencies(fastTo, TOTAL_UPDATES)];
      const fast = latencies(fastFrom, fastTo);
      const missing = TOTAL_UPDATES - edges.length - fast.length;
      const { early, late } = heap.get(watched.name)!;
      const partialNodes = await watched.page.locator('[data-slot="caption-partial"]').count();
      // Marks of partial lines that never became a committed block are left-overs.
      const leftOver = await watched.page.evaluate((block) => {
        let count = 0;
        for (const match of document.body.innerText.matchAll(/‹(\d+)›/g)) if (Number(match[1]) % block !== block - 1) count += 1;
        return count;
      }, BLOCK_UPDATES);
      console.log(
        `${watched.name} paint latency: p95 ${percentile(edges, 0.95).toFixed(1)} ms (median ${percentile(edges, 0.5).toFixed(1)} ms, max ${Math.max(...edges).toFixed(1)} ms over ${edges.length} real-rate updates; faster stretch x${SPEED} p95 ${percentile(fast, 0.95).toFixed(1)} ms; ${missing} marks never in the DOM (coalesced); target p95 <= 50 ms)`,
      );
      console.log(
        `${watched.name} heap growth: ${((late - early) / MB).toFixed(1)} MB (after forced collection: ${(early / MB).toFixed(1)} MB at 10 min, ${(late / MB).toFixed(1)} MB at 2 h; partial-line elements ${partialNodes}, partial marks left in the page ${leftOver}; target <= 64 MB, no partial marks left)`,
      );
    }
    if (SPEED !== 1) console.log(`(the last real-rate stretch waited ${(drainMs / 1000).toFixed(1)} s for both pages to paint the faster stretch)`);
  } finally {
    await browser.close();
    await app.stop();
    await collab.stop();
    await service.stop();
  }
}

await main();
