// What the interface's browser benchmarks share: Debian's Chromium through web/'s playwright-core,
// a signed-in context, percentiles, and main-thread work per frame from a Chromium trace.
import { createRequire } from "node:module";
import type { Browser, BrowserContext, Page } from "playwright-core";
import type { FakeService } from "../../testing/fake-service/index.ts";

const require = createRequire(new URL("../../web/package.json", import.meta.url));
export const { chromium } = require("playwright-core") as typeof import("playwright-core");

export const CHROMIUM = process.env.VT_CHROMIUM ?? "/usr/bin/chromium";
export const FRAME_MS = 1000 / 60;
export const MiB = 1024 * 1024;

export function percentile(values: readonly number[], share: number): number {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.ceil(share * sorted.length) - 1)] ?? Number.NaN;
}

/**
 * A new context whose pages accept functions compiled by the bench's own transform, which names
 * inner functions through a helper that pages lack.
 */
export async function benchContext(browser: Browser, options: Parameters<Browser["newContext"]>[0] = {}): Promise<BrowserContext> {
  const context = await browser.newContext(options);
  await context.addInitScript("globalThis.__name = (target) => target;");
  return context;
}

/** Signs the account in through the stored tokens, before each page of the context loads. */
export async function signInThroughStorage(context: BrowserContext, service: FakeService, email: string): Promise<void> {
  const account = service.state.findAccountByEmail(email);
  if (!account) throw new Error(`no seeded account ${email}`);
  const tokens = service.state.issueTokens(account.user.id);
  await context.addInitScript((entries) => {
    for (const [key, value] of Object.entries(entries)) localStorage.setItem(key, value);
  }, { accessToken: tokens.accessToken, accessTokenExpiresAt: tokens.accessTokenExpiresAt, refreshToken: tokens.refreshToken, refreshTokenExpiresAt: tokens.refreshTokenExpiresAt, user: JSON.stringify(account.user) });
}

/** A Chromium trace event, as the frame-work readers use it. */
export interface TraceEvent {
  ph: string;
  name: string;
  cat?: string;
  pid: number;
  tid: number;
  ts: number;
  dur?: number;
  /** Thread time: what the task ran on a core. */
  tdur?: number;
  args?: { name?: string };
}

/** The top-level tasks of the page's renderer main thread (the busiest one), in time order. */
export function pageMainTasks(trace: Buffer): TraceEvent[] {
  const events = (JSON.parse(trace.toString("utf8")) as { traceEvents: TraceEvent[] }).traceEvents;
  const mains = new Set(events.filter((event) => event.ph === "M" && event.name === "thread_name" && event.args?.name === "CrRendererMain").map((event) => `${event.pid}:${event.tid}`));
  const tasks = events.filter((event) => event.ph === "X" && event.cat?.includes("toplevel") && mains.has(`${event.pid}:${event.tid}`) && (event.dur ?? 0) > 0);
  // The busiest renderer is the page's.
  const work = new Map<string, number>();
  for (const task of tasks) work.set(`${task.pid}:${task.tid}`, (work.get(`${task.pid}:${task.tid}`) ?? 0) + task.dur!);
  const main = [...work.entries()].sort((a, b) => b[1] - a[1])[0]?.[0];
  return tasks.filter((event) => `${event.pid}:${event.tid}` === main).sort((a, b) => a.ts - b.ts);
}

/** Main-thread work of each frame interval, in ms, and their 95th percentile. */
export function frameWork(trace: Buffer): { p95: number; frames: number; buckets: number[] } {
  // Top-level events can nest; the union of their spans is the thread's busy time.
  const mine: TraceEvent[] = [];
  for (const task of pageMainTasks(trace)) {
    const last = mine.at(-1);
    const end = task.ts + task.dur!;
    if (last && task.ts < last.ts + last.dur!) last.dur = Math.max(last.dur!, end - last.ts);
    else mine.push({ ...task });
  }
  if (mine.length === 0) return { p95: Number.NaN, frames: 0, buckets: [] };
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
  const inMs = buckets.map((value) => value / 1000);
  return { p95: percentile(inMs, 0.95), frames: inMs.length, buckets: inMs };
}

/** Runs `run` under a "toplevel" trace of the page and answers its frame work beside its result. */
export async function traced<T>(browser: Browser, page: Page, run: () => Promise<T>): Promise<{ result: T; p95: number; frames: number; buckets: number[] }> {
  await browser.startTracing(page, { categories: ["toplevel"] });
  const result = await run();
  return { result, ...frameWork(await browser.stopTracing()) };
}
