// The library lists with 5,000 sessions and 200 folders for one user, in Debian's Chromium:
//   search: 20 queries typed one key per 150 ms on "/sessions" and on the dashboard's field; time
//           from the last key to the end of the first frame that paints the answer, against a
//           bare page doing the same request. The three pages take turns query by query and no
//           trace runs meanwhile, so a drifting machine or the tracer's own cost lands on all
//           of them alike;
//   frames: main-thread work per frame (the renderer main thread's top-level tasks summed per
//           16.7 ms frame interval, from a Chromium trace) while scrolling every page of 50
//           sessions by wheel steps, and while typing, in passes of their own. The work is the
//           tasks' thread time: on a busy machine a task's wall time also counts the time its
//           thread waited for a core, and that is printed beside it.
// With VT_BENCH_BREAKDOWN=1 the frame passes also trace the renderer's own work and print where
// the time of the frames over the limit went; the tracing costs time of its own, so the frame
// figures of such a run are not the ones to compare.
import { readFileSync } from "node:fs";
import { createServer } from "node:http";
import type { AddressInfo } from "node:net";
import type { Browser, Page } from "playwright-core";
import { CHROMIUM, chromium, FRAME_MS, type FrameWork, frameWork, pageMainTasks, percentile, traced, type TraceEvent } from "../support/browser-bench.ts";
import { startFakeService } from "../../testing/fake-service/index.ts";
import { addLargeLibrary } from "../../testing/fake-service/large-library.ts";
import { SEED_USERS } from "../../testing/fake-service/seed.ts";
import { startAppServer } from "../../web/e2e/support/app-server.ts";

const APP_DIR = process.env.VT_BENCH_APP_DIR ?? "";
const BREAKDOWN = process.env.VT_BENCH_BREAKDOWN === "1";
const FRAME_LIMIT_MS = 8;
// The renderer's work by kind (script, style, layout, pre-paint, paint, layerizing, ...).
const BREAKDOWN_CATEGORIES = ["toplevel", "devtools.timeline", "blink", "v8", "disabled-by-default-devtools.timeline"];
const KEY_DELAY_MS = 150;
const SEARCH_FIELD = 'input[type="search"][aria-label="Search folders and sessions"]';
const SUBJECTS = ["Algebra", "Biology", "Chemistry", "Drama", "Economics", "French", "Geology", "History", "Informatics", "Journalism", "Kinesiology", "Law"];
const KINDS = ["Lecture", "Seminar", "Tutorial", "Lab", "Review"];
// Subject-and-kind pairs give disjoint answers, so one query's rows never pass for another's.
const PAIRS = KINDS.flatMap((kind) => SUBJECTS.map((subject) => `${subject} ${kind}`.toLowerCase()));

/** Twenty pairs that have sessions on the sessions page (in no folder, not archived). */
function queriesFor(sessions: readonly { title: string; archivedAt: string | null; folderId: string | null }[]): string[] {
  const loose = sessions.filter((session) => session.archivedAt === null && session.folderId === null).map((session) => session.title.toLowerCase());
  return PAIRS.filter((pair) => loose.some((title) => title.includes(pair))).slice(0, 20);
}

// Records the last key press and resolves with the time from it to the end of the frame that
// first shows rows all containing the query: a task posted from that frame's animation callback
// runs once the frame's style, layout and paint are done.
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
        requestAnimationFrame(() => {
          const after = new MessageChannel();
          after.port1.onmessage = () => resolve(performance.now() - bench.lastKey);
          after.port2.postMessage(null);
        });
      });
      observer.observe(document.body, { subtree: true, childList: true, characterData: true });
    });
};

/** A page with its search field and the rows its answers show. */
interface SearchTarget {
  page: Page;
  rows: string;
  /** The element of a row holding the title, or null when the row is the title. */
  title: string | null;
}

/** Types the query into the emptied field and resolves with the time to its painted answer. */
async function searchLatency({ page, rows, title }: SearchTarget, query: string): Promise<number> {
  // A CSS selector: finding the field by its role would have the driver walk the page's whole
  // accessibility tree, a cost the bare page's few nodes would not share.
  const field = page.locator(SEARCH_FIELD);
  await field.fill("");
  await page.waitForTimeout(700);
  const painted = page.evaluate(([q, r, t]) => (window as unknown as { __benchWatch: (a: string, b: string, c: string | null) => Promise<number> }).__benchWatch(q!, r!, t ?? null), [query, rows, title] as const);
  await field.pressSequentially(query, { delay: KEY_DELAY_MS });
  const timeout = new Promise<never>((_, reject) => setTimeout(() => reject(new Error(`no answer painted for "${query}"`)), 30_000).unref());
  return Promise.race([painted, timeout]);
}

/** Every query on each target in turn, query by query; the latencies per target. */
async function searchLatencies(targets: readonly SearchTarget[], queries: readonly string[]): Promise<number[][]> {
  const latencies = targets.map(() => [] as number[]);
  for (const [index, query] of queries.entries()) {
    process.stderr.write(`\rquery ${index + 1} of ${queries.length}`);
    for (const [which, target] of targets.entries()) {
      await target.page.bringToFront();
      latencies[which]!.push(await searchLatency(target, query));
    }
  }
  process.stderr.write("\n");
  return latencies;
}

// The signed-in layout scrolls its main element; the page itself does not scroll.
const SCROLLER = "main#main-content";

async function showFiftyPerPage(page: Page): Promise<void> {
  await page.getByRole("combobox", { name: "Sessions per page" }).click();
  await page.getByRole("option", { name: "50", exact: true }).click();
  await page.locator("tbody tr[aria-label]").nth(49).waitFor();
}

async function scrollEveryPage(page: Page): Promise<number> {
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
    // By CSS too: a lookup by role inside the trace would count the driver's walk of the page.
    const next = page.locator('button[aria-label="Next page"]');
    if (pages >= 100 || !(await next.isEnabled())) break;
    const first = await page.locator("tbody tr[aria-label]").first().getAttribute("aria-label");
    await next.click();
    await page.waitForFunction((label) => document.querySelector("tbody tr[aria-label]")?.getAttribute("aria-label") !== label, first);
    await page.locator(SCROLLER).evaluate((element) => (element.scrollTop = 0));
  }
  process.stderr.write("\n");
  return pages;
}

/** Watches the page's requests; the function returned resolves once none has been open for a second. */
function quietness(page: Page): () => Promise<void> {
  let open = 0;
  let last = Date.now();
  page.on("request", () => {
    open += 1;
    last = Date.now();
  });
  const done = () => {
    open -= 1;
    last = Date.now();
  };
  page.on("requestfinished", done);
  page.on("requestfailed", done);
  return async () => {
    const deadline = Date.now() + 300_000;
    while (open > 0 || Date.now() - last < 1_000) {
      if (Date.now() > deadline) throw new Error("the page kept requesting for five minutes");
      await new Promise((resolve) => setTimeout(resolve, 100));
    }
  };
}

/**
 * Self time by event name in the page's main thread, summed over the frame intervals over the
 * limit: each event's time less that of the events nested in it, so nothing counts twice, and
 * all of it in the interval the event starts in.
 */
function heavyFrameBreakdown(trace: Buffer, work: FrameWork): string {
  const main = pageMainTasks(trace)[0];
  if (!main) return "no tasks";
  const events = (JSON.parse(trace.toString("utf8")) as { traceEvents: TraceEvent[] }).traceEvents
    .filter((event) => event.ph === "X" && event.pid === main.pid && event.tid === main.tid && (event.dur ?? 0) > 0)
    .sort((a, b) => a.ts - b.ts || b.dur! - a.dur!);
  const start = pageMainTasks(trace)[0]!.ts;
  const frame = FRAME_MS * 1000;
  const heavy = new Set(work.buckets.flatMap((ms, index) => (ms > FRAME_LIMIT_MS ? [index] : [])));
  const self = new Map<string, number>();
  const stack: { event: TraceEvent; children: number }[] = [];
  const close = (entry: { event: TraceEvent; children: number }) => {
    const index = Math.floor((entry.event.ts - start) / frame);
    if (heavy.has(index)) self.set(entry.event.name, (self.get(entry.event.name) ?? 0) + (entry.event.dur! - entry.children) / 1000);
  };
  for (const event of events) {
    while (stack.length > 0 && stack.at(-1)!.event.ts + stack.at(-1)!.event.dur! <= event.ts) close(stack.pop()!);
    const parent = stack.at(-1);
    if (parent) parent.children += Math.min(event.dur!, parent.event.ts + parent.event.dur! - event.ts);
    stack.push({ event, children: 0 });
  }
  while (stack.length > 0) close(stack.pop()!);
  const total = [...self.values()].reduce((sum, ms) => sum + ms, 0);
  const top = [...self.entries()].sort((a, b) => b[1] - a[1]).slice(0, 12);
  const perFrame = (ms: number) => (heavy.size === 0 ? 0 : ms / heavy.size).toFixed(2);
  return `${heavy.size} frames over ${FRAME_LIMIT_MS} ms, ${perFrame(total)} ms each (wall): ${top.map(([name, ms]) => `${name} ${perFrame(ms)}`).join(", ")}`;
}

/** `traced`, and with VT_BENCH_BREAKDOWN the breakdown of the heavy frames printed under `name`. */
async function tracedPass<T>(name: string, browser: Browser, page: Page, run: () => Promise<T>): Promise<{ result: T } & FrameWork> {
  if (!BREAKDOWN) return traced(browser, page, run);
  await browser.startTracing(page, { categories: BREAKDOWN_CATEGORIES });
  const result = await run();
  const trace = await browser.stopTracing();
  const work = frameWork(trace);
  console.log(`breakdown ${name}: ${heavyFrameBreakdown(trace, work)}`);
  return { result, ...work };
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
    const signIn = { accessToken: tokens.accessToken, accessTokenExpiresAt: tokens.accessTokenExpiresAt, refreshToken: tokens.refreshToken, refreshTokenExpiresAt: tokens.refreshTokenExpiresAt, user: JSON.stringify(account.user) };
    const openApp = async (path: string, rows: string): Promise<SearchTarget> => {
      const context = await browser.newContext({ viewport: { width: 1280, height: 900 } });
      await context.addInitScript(INSTRUMENT);
      await context.addInitScript((entries) => {
        for (const [key, value] of Object.entries(entries)) localStorage.setItem(key, value);
      }, signIn);
      const page = await context.newPage();
      const quiet = quietness(page);
      await page.goto(app.url(path));
      await page.locator(rows).first().waitFor({ timeout: 60_000 });
      // The folder store reads every folder's count after the first rows show; typing starts
      // once that is over.
      await quiet();
      return { page, rows, title: ".font-medium" };
    };
    const sessions = await openApp("/sessions", "tbody tr[aria-label]");
    const dashboard = await openApp("/dashboard", 'table[aria-label="My sessions"] tbody tr[aria-label]');
    const bareContext = await browser.newContext({ viewport: { width: 1280, height: 900 } });
    await bareContext.addInitScript(INSTRUMENT);
    await bareContext.addInitScript(([api, token]) => Object.assign(window, { benchApi: api, benchToken: token, benchPerPage: 5 }), [service.apiBaseUrl, tokens.accessToken] as const);
    const bare: SearchTarget = { page: await bareContext.newPage(), rows: ".bench-row", title: null };
    await bare.page.goto(baselineUrl);

    const [bareLatencies, sessionsLatencies, dashboardLatencies] = await searchLatencies([bare, sessions, dashboard], queries);
    await sessions.page.bringToFront();
    const typing = await tracedPass("typing", browser, sessions.page, () => searchLatencies([sessions], queries));
    await sessions.page.locator(SEARCH_FIELD).fill("");
    await showFiftyPerPage(sessions.page);
    const scrolling = await tracedPass("scrolling", browser, sessions.page, () => scrollEveryPage(sessions.page));
    await dashboard.page.bringToFront();
    const dashboardTyping = await tracedPass("dashboard typing", browser, dashboard.page, () => searchLatencies([dashboard], queries));

    const bareMedian = percentile(bareLatencies!, 0.5);
    const bareText = `bare page median ${bareMedian.toFixed(0)} ms, p95 ${percentile(bareLatencies!, 0.95).toFixed(0)} ms`;
    const latencyLine = (name: string, latencies: number[], more: string) => {
      const median = percentile(latencies, 0.5);
      console.log(`${name}: ${(median / bareMedian).toFixed(2)} (median ${median.toFixed(0)} ms, p95 ${percentile(latencies, 0.95).toFixed(0)} ms; ${bareText}; target <= 1.25${more})`);
    };
    const workText = (work: FrameWork) => `p95 ${work.p95.toFixed(2)} ms of thread time (wall time ${work.wallP95.toFixed(2)} ms), ${work.frames} frames`;
    latencyLine("search as you type", sessionsLatencies!, `; ${summary.sessions} sessions, ${summary.folders} folders`);
    console.log(`main-thread work per frame while scrolling: ${workText(scrolling)} (${scrolling.result} pages of 50; target <= 8 ms)`);
    console.log(`main-thread work per frame while typing: ${workText(typing)} (target <= 8 ms)`);
    latencyLine("dashboard search as you type", dashboardLatencies!, `; main-thread work per frame ${workText(dashboardTyping)}, target <= 8 ms`);
  } finally {
    await browser.close();
    await app.stop();
    baseline.close();
    await service.stop();
  }
}

await main();
