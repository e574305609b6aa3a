// The library lists with 5,000 sessions and 200 folders for one user, in Debian's Chromium:
//   search: 20 queries typed one key per 150 ms on "/sessions" and on the dashboard's field; time
//           from the last key to the first frame that paints the answer, against a bare page
//           doing the same request;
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
// Subject-and-kind pairs give disjoint answers, so one query's rows never pass for another's.
const PAIRS = KINDS.flatMap((kind) => SUBJECTS.map((subject) => `${subject} ${kind}`.toLowerCase()));

/** Twenty pairs that have sessions on the sessions page (in no folder, not archived). */
function queriesFor(sessions: readonly { title: string; archivedAt: string | null; folderId: string | null }[]): string[] {
  const loose = sessions.filter((session) => session.archivedAt === null && session.folderId === null).map((session) => session.title.toLowerCase());
  return PAIRS.filter((pair) => loose.some((title) => title.includes(pair))).slice(0, 20);
}

function percentile(values: readonly number[], share: number): number {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.ceil(share * sorted.length) - 1)] ?? Number.NaN;
}

// Records the last key press and resolves with the time from it to the frame that first shows
// rows all containing the query.
const INSTRUMENT = () => {
  const bench = { lastKey: 0 };
  (window as unknown as { __bench: typeof bench }).__bench = bench;
  addEventListener("keydown", () => (bench.lastKey = performance.now()), true);
  (window as unknown as { __benchWatch: unknown }).__benchWatch = (query: string, rowSelector: string, titleSelector: string | null) =>
    new Promise<number>((resolve) => {
      const observer = new MutationObserver(() => {
        const rows = [...document.querySelectorAll(rowSelector)];
        const matches = rows.length > 0 && rows.every((row) => ((titleSelector ? row.querySelector(titleSelector) : row)?.textContent ?? "").toLowerCase().includes(query));
        if (!matches) return;
        observer.disconnect();
        requestAnimationFrame((frame) => resolve(frame - bench.lastKey));
      });
      observer.observe(document.body, { subtree: true, childList: true, characterData: true });
    });
};

async function searchLatencies(page: Page, queries: readonly string[], rowSelector: string, titleSelector: string | null): Promise<number[]> {
  const field = page.getByRole("searchbox", { name: "Search folders and sessions" });
  const latencies: number[] = [];
  for (const [index, query] of queries.entries()) {
    process.stderr.write(`\rquery ${index + 1} of ${queries.length}`);
    await field.fill("");
    await page.waitForTimeout(700);
    const painted = page.evaluate(([q, rows, title]) => (window as unknown as { __benchWatch: (a: string, b: string, c: string | null) => Promise<number> }).__benchWatch(q!, rows!, title ?? null), [query, rowSelector, titleSelector] as const);
    await field.pressSequentially(query, { delay: KEY_DELAY_MS });
    const timeout = new Promise<never>((_, reject) => setTimeout(() => reject(new Error(`no answer painted for "${query}"`)), 30_000).unref());
    latencies.push(await Promise.race([painted, timeout]));
  }
  process.stderr.write("\n");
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
  // Top-level events can nest; the union of their spans is the thread's busy time.
  const mine: TraceEvent[] = [];
  for (const task of tasks.filter((event) => `${event.pid}:${event.tid}` === main).sort((a, b) => a.ts - b.ts)) {
    const last = mine.at(-1);
    const end = task.ts + task.dur!;
    if (last && task.ts < last.ts + last.dur!) last.dur = Math.max(last.dur!, end - last.ts);
    else mine.push({ ...task });
  }
  if (mine.length === 0) return { p95: Number.NaN, frames: 0 };
  const start = Math.min(...mine.map((task) => task.ts));
  const end = Math.max(...mine.map((task) => task.ts + task.dur!));
  const frame = FRAME_MS * 1000;
  const buckets = new Array<number>(Math.ceil((end - start) / frame) + 1).fill(0);
  // Each task's time goes to the frame intervals it overlaps.
  for (const task of mine) {
    const from = task.ts - start;
    const to = from + task.dur!;
    for (let index = Math.floor(from / frame); index <= Math.floor(to / frame) && index < buckets.length; index += 1) {
      const overlap = Math.min(to, (index + 1) * frame) - Math.max(from, index * frame);
      if (overlap > 0) buckets[index]! += overlap;
    }
  }
  return { p95: percentile(buckets, 0.95) / 1000, frames: buckets.length };
}

async function traced<T>(browser: Browser, page: Page, run: () => Promise<T>): Promise<{ result: T; p95: number; frames: number }> {
  await browser.startTracing(page, { categories: ["toplevel"] });
  const result = await run();
  const { p95, frames } = frameWorkP95(await browser.stopTracing());
  return { result, p95, frames };
}

// The signed-in layout scrolls its main element; the page itself does not scroll.
const SCROLLER = "main#main-content";

async function scrollEveryPage(page: Page): Promise<number> {
  await page.getByRole("combobox", { name: "Sessions per page" }).click();
  await page.getByRole("option", { name: "50", exact: true }).click();
  await page.locator("tbody tr[aria-label]").nth(49).waitFor();
  const box = await page.locator(SCROLLER).boundingBox();
  await page.mouse.move(box!.x + box!.width / 2, box!.y + box!.height / 2);
  let pages = 0;
  for (;;) {
    pages += 1;
    process.stderr.write(`\rscrolling page ${pages}`);
    const distance = await page.locator(SCROLLER).evaluate((element) => element.scrollHeight - element.clientHeight);
    for (let scrolled = 0; scrolled < distance; scrolled += 120) {
      await page.mouse.wheel(0, 120);
      await page.waitForTimeout(FRAME_MS);
    }
    const next = page.getByRole("button", { name: "Next page" });
    if (pages >= 100 || !(await next.isEnabled())) break;
    const first = await page.locator("tbody tr[aria-label]").first().getAttribute("aria-label");
    await next.click();
    await page.waitForFunction((label) => document.querySelector("tbody tr[aria-label]")?.getAttribute("aria-label") !== label, first);
    await page.locator(SCROLLER).evaluate((element) => (element.scrollTop = 0));
  }
  process.stderr.write("\n");
  return pages;
}

async function main(): Promise<void> {
  if (!APP_DIR) throw new Error("VT_BENCH_APP_DIR must name a build of the interface");
  const service = await startFakeService();
  const summary = addLargeLibrary(service.state, { userId: SEED_USERS.student.id, sessions: 5_000, folders: 200 });
  const queries = queriesFor(service.state.sessionsOf(SEED_USERS.student.id));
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
    const typing = await traced(browser, appPage, () => searchLatencies(appPage, queries, "tbody tr[aria-label]", ".font-medium"));
    await appPage.getByRole("searchbox", { name: "Search folders and sessions" }).fill("");
    const scrolling = await traced(browser, appPage, () => scrollEveryPage(appPage));

    await appPage.goto(app.url("/dashboard"));
    const dashboardRows = 'table[aria-label="My sessions"] tbody tr[aria-label]';
    await appPage.locator(dashboardRows).first().waitFor({ timeout: 60_000 });
    const dashboard = await traced(browser, appPage, () => searchLatencies(appPage, queries, dashboardRows, ".font-medium"));

    const bareContext = await browser.newContext({ viewport: { width: 1280, height: 900 } });
    await bareContext.addInitScript(INSTRUMENT);
    await bareContext.addInitScript(([api, token]) => Object.assign(window, { benchApi: api, benchToken: token, benchPerPage: 5 }), [service.apiBaseUrl, tokens.accessToken] as const);
    const barePage = await bareContext.newPage();
    await barePage.goto(baselineUrl);
    const bare = await searchLatencies(barePage, queries, ".bench-row", null);

    const appMedian = percentile(typing.result, 0.5);
    const bareMedian = percentile(bare, 0.5);
    const library = `${summary.sessions} sessions, ${summary.folders} folders`;
    console.log(
      `search as you type: ${(appMedian / bareMedian).toFixed(2)} (median ${appMedian.toFixed(0)} ms, p95 ${percentile(typing.result, 0.95).toFixed(0)} ms; bare page median ${bareMedian.toFixed(0)} ms, p95 ${percentile(bare, 0.95).toFixed(0)} ms; target <= 1.25; ${library})`,
    );
    console.log(`main-thread work per frame while scrolling: p95 ${scrolling.p95.toFixed(2)} ms (${scrolling.result} pages of 50, ${scrolling.frames} frames; target <= 8 ms)`);
    console.log(`main-thread work per frame while typing: p95 ${typing.p95.toFixed(2)} ms (${typing.frames} frames; target <= 8 ms)`);
    const dashboardMedian = percentile(dashboard.result, 0.5);
    console.log(
      `dashboard search as you type: ${(dashboardMedian / bareMedian).toFixed(2)} (median ${dashboardMedian.toFixed(0)} ms, p95 ${percentile(dashboard.result, 0.95).toFixed(0)} ms; target <= 1.25), main-thread work per frame p95 ${dashboard.p95.toFixed(2)} ms (${dashboard.frames} frames; target <= 8 ms)`,
    );
  } finally {
    await browser.close();
    await app.stop();
    baseline.close();
    await service.stop();
  }
}

await main();
