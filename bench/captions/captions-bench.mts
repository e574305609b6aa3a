// Live captions end to end, in Debian's Chromium: the fake speech-to-text socket plays two hours
// of simulated captions at 10 updates a second (a partial line growing word by word, committed as
// a block about every 3 s) to a captioner page, which writes them into the shared caption
// document that a guest page follows through the collaboration server.
//   latency: every update carries a mark; its send time is taken in the fake service just
//            before the frame goes out, its paint time in each page as the first animation frame
//            after the mark is in the DOM, both on the wall clock. A mark a page never showed
//            (a later update overtook it) counts as shown with the next mark that page painted,
//            so a page that falls behind and skips updates is charged for it. The first and
//            last 2 minutes play at the real rate and are what the percentiles count; between
//            them the same path plays faster (--speed, 20 times by default) unless --realtime
//            is given. --minutes N plays N simulated minutes instead of 120, for a short check.
//   memory:  each page's heap after a forced collection (JavaScript and the DOM's own heap) at
//            the 10-minute and 2-hour marks, and the partial-line nodes left in each page at the
//            end. Both pages are watched by the same script and measured the same way.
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
const minutesAt = args.indexOf("--minutes");
const MINUTES = minutesAt >= 0 ? Number(args[minutesAt + 1]) : 120;
if (!Number.isInteger(MINUTES) || MINUTES < 5) throw new Error("--minutes takes a whole number of at least 5");

const UPDATE_MS = 100;
const PER_MINUTE = 60 * (1000 / UPDATE_MS);
const TOTAL_UPDATES = MINUTES * PER_MINUTE;
const EDGE_UPDATES = 2 * PER_MINUTE; // the real-rate stretches at both ends
// The early heap mark: 10 minutes in, or half-way through a shorter run.
const EARLY_MARK = Math.min(10 * PER_MINUTE, Math.floor(TOTAL_UPDATES / 2));
const BLOCK_UPDATES = 30; // a committed block about every 3 s
const SESSION = CAPTION_TASKS.london;
const WORDS = "the cell membrane controls what enters and leaves while proteins carry signals across it so every part of the cell can respond".split(" ");

const mark = (n: number) => `‹${n}›`;
const wallNow = () => performance.timeOrigin + performance.now();
const sleep = (ms: number) => new Promise((resolve) => setTimeout(resolve, Math.max(0, ms)));

// In the page: the first animation frame after a new mark is in the DOM, on the wall clock. Marks
// only grow, so the highest one seen is all the page keeps besides what the bench drains. The
// time is read when the frame's callbacks run, not the frame's own timestamp: that one is the
// frame's start, which can precede a mutation made just before the callbacks ran. A text, not a
// function: the bench's own transform would name its inner functions with a helper that the page
// does not have.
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
      requestAnimationFrame(() => painted.push(n, performance.timeOrigin + performance.now()));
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

interface HeapFigures {
  js: number;
  /** The DOM's heap (Blink's own garbage-collected objects), when the browser reports it. */
  dom: number;
}

async function heapAfterCollection(watched: Watched): Promise<HeapFigures> {
  await watched.cdp.send("HeapProfiler.collectGarbage");
  const usage = (await watched.cdp.send("Runtime.getHeapUsage")) as { usedSize: number; embedderHeapUsedSize?: number };
  return { js: usage.usedSize, dom: usage.embedderHeapUsedSize ?? 0 };
}

/** Until every page has painted mark n, at most `limitMs`; answers the time waited. */
async function untilPainted(pages: Watched[], n: number, limitMs: number): Promise<number> {
  const from = wallNow();
  while (pages.some((watched) => Number.isNaN(watched.paints[n]!)) && wallNow() - from < limitMs) {
    await Promise.all(pages.map(drain));
    await sleep(50);
  }
  return wallNow() - from;
}

/**
 * When each update was on screen: its own paint, else the next later paint (a mark the page never
 * showed was overtaken there). Answers the times and how many marks were overtaken.
 */
function shownTimes(paints: Float64Array): { shown: Float64Array; overtaken: number } {
  const shown = new Float64Array(paints.length).fill(Number.NaN);
  let overtaken = 0;
  let next = Number.NaN;
  for (let n = paints.length - 1; n >= 0; n -= 1) {
    if (!Number.isNaN(paints[n]!)) next = paints[n]!;
    else if (!Number.isNaN(next)) overtaken += 1;
    shown[n] = next;
  }
  return { shown, overtaken };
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
    const heap = new Map<string, { early: HeapFigures; late: HeapFigures }>();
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
        drainMs = await untilPainted(pages, fastTo - 1, 120_000);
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
      const sentAt = stt.injectTimed({ send: message });
      if (typeof sentAt !== "number") throw new Error(`the speech-to-text connection closed at update ${n}`);
      sent[n] = sentAt;
      if (wallNow() - lastDrain > 1_000) {
        lastDrain = wallNow();
        await drainAll();
        process.stderr.write(`\rupdate ${n} of ${TOTAL_UPDATES}`);
      }
      if (n === EARLY_MARK) {
        // Measured once both pages show this mark, so the heap is the one of that moment.
        const pausedAt = wallNow();
        await untilPainted(pages, n, 30_000);
        for (const watched of pages) heap.set(watched.name, { early: await heapAfterCollection(watched), late: { js: Number.NaN, dom: Number.NaN } });
        clock += wallNow() - pausedAt;
      }
    }
    process.stderr.write("\n");
    await untilPainted(pages, TOTAL_UPDATES - 1, 30_000);
    await drainAll();

    for (const watched of pages) {
      heap.get(watched.name)!.late = await heapAfterCollection(watched);
      const { shown, overtaken } = shownTimes(watched.paints);
      const latencies = (from: number, to: number) => {
        const out: number[] = [];
        for (let n = from; n < to; n += 1) if (!Number.isNaN(shown[n]!)) out.push(shown[n]! - sent[n]!);
        return out;
      };
      const edges = [...latencies(0, fastFrom), ...latencies(fastTo, TOTAL_UPDATES)];
      const fast = latencies(fastFrom, fastTo);
      const missing = TOTAL_UPDATES - edges.length - fast.length;
      const { early, late } = heap.get(watched.name)!;
      const growth = late.js + late.dom - (early.js + early.dom);
      const partialNodes = await watched.page.locator('[data-slot="caption-partial"]').count();
      // Marks of partial lines that never became a committed block are left-overs.
      const leftOver = await watched.page.evaluate((block) => {
        let count = 0;
        for (const match of document.body.innerText.matchAll(/‹(\d+)›/g)) if (Number(match[1]) % block !== block - 1) count += 1;
        return count;
      }, BLOCK_UPDATES);
      const p95 = percentile(edges, 0.95);
      const earlyName = `${EARLY_MARK / PER_MINUTE} min`;
      const lateName = MINUTES % 60 === 0 ? `${MINUTES / 60} h` : `${MINUTES} min`;
      const mb = (figures: HeapFigures) => `${((figures.js + figures.dom) / MB).toFixed(1)} MB (JavaScript ${(figures.js / MB).toFixed(1)}, DOM ${(figures.dom / MB).toFixed(1)})`;
      console.log(
        `${watched.name} paint latency: ${(p95 / 50).toFixed(2)} (p95 ${p95.toFixed(1)} ms of the 50 ms target; median ${percentile(edges, 0.5).toFixed(1)} ms, max ${Math.max(...edges).toFixed(1)} ms over ${edges.length} real-rate updates; faster stretch x${SPEED} p95 ${percentile(fast, 0.95).toFixed(1)} ms; ${overtaken} marks overtaken and charged to the next paint, ${missing} never shown)`,
      );
      console.log(
        `${watched.name} heap growth: ${(growth / (64 * MB)).toFixed(2)} (${(growth / MB).toFixed(1)} MB of the 64 MB target, after forced collection: ${mb(early)} at ${earlyName}, ${mb(late)} at ${lateName}; partial-line elements ${partialNodes}, partial marks left in the page ${leftOver}, target none)`,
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
