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
import type { Page } from "playwright-core";
import { startFakeService } from "../../testing/fake-service/index.ts";
import { addLargeLibrary } from "../../testing/fake-service/large-library.ts";
import { SEED_USERS } from "../../testing/fake-service/seed.ts";
import { startAppServer } from "../../web/e2e/support/app-server.ts";
import { CHROMIUM, chromium, FRAME_MS, percentile, signInThroughStorage, traced } from "../support/browser-bench.ts";

const APP_DIR = process.env.VT_BENCH_APP_DIR ?? "";
const KEY_DELAY_MS = 150;
const SUBJECTS = ["Algebra", "Biology", "Chemistry", "Drama", "Economics", "French", "Geology", "History", "Informatics", "Journalism", "Kinesiology", "Law"];
const KINDS = ["Lecture", "Seminar", "Tutorial", "Lab", "Review"];
// Subject-and-kind pairs give disjoint answers, so one query's rows never pass for another's.
const PAIRS = KINDS.flatMap((kind) => SUBJECTS.map((subject) => `${subject} ${kind}`.toLowerCase()));

/** Twenty pairs that have sessions on the sessions page (in no folder, not archived). */
function queriesFor(sessions: readonly { title: string; archivedAt: string | null; folderId: string | null }[]): string[] {
  const loose = sessions.filter((session) => session.archivedAt === null && session.folderId === null).map((session) => session.title.toLowerCase());
  return PAIRS.filter((pair) => loose.some((title) => title.includes(pair))).slice(0, 20);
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
    const tokens = service.state.issueTokens(SEED_USERS.student.id);

    const appContext = await browser.newContext({ viewport: { width: 1280, height: 900 } });
    await appContext.addInitScript(INSTRUMENT);
    await signInThroughStorage(appContext, service, SEED_USERS.student.email);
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
