// The library lists with 5,000 sessions and 200 folders for one user, in Debian's Chromium:
//   search: 20 queries typed one key per 150 ms on "/sessions"; time from the last key to the
//           first frame that paints the answer, against a bare page doing the same request;
//   frames: main-thread work per frame (the renderer main thread's top-level tasks summed per
//           16.7 ms frame interval, from a Chromium trace) while scrolling every page of 50
//           sessions by wheel steps, and while typing.
import { readFileSync } from "node:fs";
import { createServer } from "node:http";
import type { AddressInfo } from "node:net";
import { createRequire } from "node:module";
import type { Browser, Page } from "playwright-core";
import { startFakeService } from "../../testing/fake-service/index.ts";
import { addLargeLibrary } from "../../testing/fake-service/large-library.ts";
import { SEED_USERS } from "../../testing/fake-service/seed.ts";
import { startAppServer } from "../../web/e2e/support/app-server.ts";

const require = createRequire(new URL("../../web/package.json", import.meta.url));
const { chromium } = require("playwright-core") as typeof import("playwright-core");

const APP_DIR = process.env.VT_BENCH_APP_DIR ?? "";
const CHROMIUM = process.env.VT_CHROMIUM ?? "/usr/bin/chromium";
const KEY_DELAY_MS = 150;
const FRAME_MS = 1000 / 60;
const SUBJECTS = ["Algebra", "Biology", "Chemistry", "Drama", "Economics", "French", "Geology", "History", "Informatics", "Journalism", "Kinesiology", "Law"];
const KINDS = ["Lecture", "Seminar", "Tutorial", "Lab", "Review"];
// Twenty subject-and-kind pairs: disjoint answers, so one query's rows never pass for another's.
const QUERIES = Array.from({ length: 20 }, (_, index) => `${SUBJECTS[index % SUBJECTS.length]} ${KINDS[(index * 7) % KINDS.length]}`.toLowerCase());

function percentile(values: readonly number[], share: number): number {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.ceil(share * sorted.length) - 1)] ?? Number.NaN;
}

// Records the last key press and resolves with the time from it to the frame that first shows
// rows all matching the query.
const INSTRUMENT = () => {
  const bench = { lastKey: 0 };
  (window as unknown as { __bench: typeof bench }).__bench = bench;
  addEventListener("keydown", () => (bench.lastKey = performance.now()), true);
  (window as unknown as { __benchWatch: unknown }).__benchWatch = (query: string, rowSelector: string, titleSelector: string | null) =>
    new Promise<number>((resolve) => {
      const observer = new MutationObserver(() => {
        const rows = [...document.querySelectorAll(rowSelector)];
        const matches = rows.length > 0 && rows.every((row) => ((titleSelector ? row.querySelector(titleSelector) : row)?.textContent ?? "").toLowerCase().startsWith(query));
        if (!matches) return;
        observer.disconnect();
        requestAnimationFrame((frame) => resolve(frame - bench.lastKey));
      });
      observer.observe(document.body, { subtree: true, childList: true, characterData: true });
    });
};

async function searchLatencies(page: Page, rowSelector: string, titleSelector: string | null): Promise<number[]> {
  const field = page.getByRole("searchbox", { name: "Search folders and sessions" });
  const latencies: number[] = [];
  for (const query of QUERIES) {
    await field.fill("");
    await page.waitForTimeout(700);
    const painted = page.evaluate(([q, rows, title]) => (window as unknown as { __benchWatch: (a: string, b: string, c: string | null) => Promise<number> }).__benchWatch(q!, rows!, title ?? null), [query, rowSelector, titleSelector] as const);
    await field.pressSequentially(query, { delay: KEY_DELAY_MS });
    latencies.push(await painted);
  }
  return latencies;
}

interface TraceEvent {
  ph: string;
  name: string;
  cat?: string;
  pid: number;
  tid: number;
  ts: number;
  dur?: number;
  args?: { name?: string };
}

/** The 95th percentile of main-thread work per frame interval, in ms. */
function frameWorkP95(trace: Buffer): { p95: number; frames: number } {
  const events = (JSON.parse(trace.toString("utf8")) as { traceEvents: TraceEvent[] }).traceEvents;
  const mains = new Set(events.filter((event) => event.ph === "M" && event.name === "thread_name" && event.args?.name === "CrRendererMain").map((event) => `${event.pid}:${event.tid}`));
  const tasks = events.filter((event) => event.ph === "X" && event.cat?.includes("toplevel") && mains.has(`${event.pid}:${event.tid}`) && (event.dur ?? 0) > 0);
  // The busiest renderer is the page's.
  const work = new Map<string, number>();
  for (const task of tasks) work.set(`${task.pid}:${task.tid}`, (work.get(`${task.pid}:${task.tid}`) ?? 0) + task.dur!);
  const main = [...work.entries()].sort((a, b) => b[1] - a[1])[0]?.[0];
  const mine = tasks.filter((task) => `${task.pid}:${task.tid}` === main);
  if (mine.length === 0) return { p95: Number.NaN, frames: 0 };
  const start = Math.min(...mine.map((task) => task.ts));
  const end = Math.max(...mine.map((task) => task.ts + task.dur!));
  const frame = FRAME_MS * 1000;
  const buckets = new Array<number>(Math.ceil((end - start) / frame) + 1).fill(0);
  for (const task of mine) {
    let from = task.ts - start;
    const to = from + task.dur!;
    while (from < to) {
      const index = Math.floor(from / frame);
      const edge = Math.min(to, (index + 1) * frame);
      buckets[index]! += edge - from;
      from = edge;
    }
  }
  return { p95: percentile(buckets, 0.95) / 1000, frames: buckets.length };
}

async function traced<T>(browser: Browser, page: Page, run: () => Promise<T>): Promise<{ result: T; p95: number; frames: number }> {
  await browser.startTracing(page, { categories: ["toplevel", "devtools.timeline", "disabled-by-default-devtools.timeline"] });
  const result = await run();
  const { p95, frames } = frameWorkP95(await browser.stopTracing());
  return { result, p95, frames };
}

async function scrollEveryPage(page: Page): Promise<number> {
  await page.getByRole("combobox", { name: "Sessions per page" }).click();
  await page.getByRole("option", { name: "50", exact: true }).click();
  await page.locator("tbody tr[aria-label]").nth(49).waitFor();
  await page.mouse.move(800, 500);
  let pages = 0;
  for (;;) {
    pages += 1;
    for (let step = 0; step < 400; step += 1) {
      const atBottom = await page.evaluate(() => {
        let element: HTMLElement | null = document.querySelector("tbody");
        while (element && !(element.scrollHeight > element.clientHeight && getComputedStyle(element).overflowY !== "visible")) element = element.parentElement;
        const scroller = element ?? document.scrollingElement!;
        return scroller.scrollTop + scroller.clientHeight >= scroller.scrollHeight - 2;
      });
      if (atBottom) break;
      await page.mouse.wheel(0, 120);
      await page.waitForTimeout(FRAME_MS);
    }
    const next = page.getByRole("button", { name: "Next page" });
    if (pages >= 100 || !(await next.isEnabled())) return pages;
    const first = await page.locator("tbody tr[aria-label]").first().getAttribute("aria-label");
    await next.click();
    await page.waitForFunction((label) => document.querySelector("tbody tr[aria-label]")?.getAttribute("aria-label") !== label, first);
    await page.evaluate(() => {
      let element: HTMLElement | null = document.querySelector("tbody");
      while (element && !(element.scrollHeight > element.clientHeight && getComputedStyle(element).overflowY !== "visible")) element = element.parentElement;
      (element ?? document.scrollingElement!).scrollTop = 0;
    });
  }
}

async function main(): Promise<void> {
  if (!APP_DIR) throw new Error("VT_BENCH_APP_DIR must name a build of the interface");
  const service = await startFakeService();
  const summary = addLargeLibrary(service.state, { userId: SEED_USERS.student.id, sessions: 5_000, folders: 200 });
  const app = await startAppServer({ root: APP_DIR, apiOrigin: service.origin });
  const baselineHtml = readFileSync(new URL("./baseline.html", import.meta.url), "utf8");
  const baseline = createServer((_request, response) => response.writeHead(200, { "Content-Type": "text/html; charset=utf-8" }).end(baselineHtml));
  await new Promise<void>((resolve) => baseline.listen(0, "127.0.0.1", resolve));
  const baselineUrl = `http://127.0.0.1:${(baseline.address() as AddressInfo).port}/`;
  const browser = await chromium.launch({ executablePath: CHROMIUM, headless: true });
  try {
    const account = service.state.findAccountByEmail(SEED_USERS.student.email)!;
    const tokens = service.state.issueTokens(account.user.id);

    const appContext = await browser.newContext({ viewport: { width: 1280, height: 900 } });
    await appContext.addInitScript(INSTRUMENT);
    await appContext.addInitScript((entries) => {
      for (const [key, value] of Object.entries(entries)) localStorage.setItem(key, value);
    }, { accessToken: tokens.accessToken, accessTokenExpiresAt: tokens.accessTokenExpiresAt, refreshToken: tokens.refreshToken, refreshTokenExpiresAt: tokens.refreshTokenExpiresAt, user: JSON.stringify(account.user) });
    const appPage = await appContext.newPage();
    await appPage.goto(app.url("/sessions"));
    await appPage.locator("tbody tr[aria-label]").first().waitFor({ timeout: 60_000 });
    const typing = await traced(browser, appPage, () => searchLatencies(appPage, "tbody tr[aria-label]", ".font-medium"));
    await appPage.getByRole("searchbox", { name: "Search folders and sessions" }).fill("");
    const scrolling = await traced(browser, appPage, () => scrollEveryPage(appPage));

    const bareContext = await browser.newContext({ viewport: { width: 1280, height: 900 } });
    await bareContext.addInitScript(INSTRUMENT);
    await bareContext.addInitScript(([api, token]) => Object.assign(window, { benchApi: api, benchToken: token, benchPerPage: 5 }), [service.apiBaseUrl, tokens.accessToken] as const);
    const barePage = await bareContext.newPage();
    await barePage.goto(baselineUrl);
    const bare = await searchLatencies(barePage, ".bench-row", null);

    const appMedian = percentile(typing.result, 0.5);
    const bareMedian = percentile(bare, 0.5);
    const library = `${summary.sessions} sessions, ${summary.folders} folders`;
    console.log(
      `search as you type: ${(appMedian / bareMedian).toFixed(2)} (median ${appMedian.toFixed(0)} ms, p95 ${percentile(typing.result, 0.95).toFixed(0)} ms; bare page median ${bareMedian.toFixed(0)} ms, p95 ${percentile(bare, 0.95).toFixed(0)} ms; target <= 1.25; ${library})`,
    );
    console.log(`main-thread work per frame while scrolling: p95 ${scrolling.p95.toFixed(2)} ms (${scrolling.result} pages of 50, ${scrolling.frames} frames; target <= 8 ms)`);
    console.log(`main-thread work per frame while typing: p95 ${typing.p95.toFixed(2)} ms (${typing.frames} frames; target <= 8 ms)`);
  } finally {
    await browser.close();
    await app.stop();
    baseline.close();
    await service.stop();
  }
}

await main();
