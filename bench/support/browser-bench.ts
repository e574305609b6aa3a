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

export interface FrameWork {
  /** 95th percentile of thread time per frame interval, in ms. */
  p95: number;
  /** The same of wall time, which also counts the time the thread waited for a core. */
  wallP95: number;
  frames: number;
  /** Thread time of each frame interval, in ms. */
  buckets: number[];
  /** Wall time of each frame interval, in ms. */
  wallBuckets: number[];
}

/**
 * Main-thread work per frame interval of the page's renderer. The work is the tasks' thread time:
 * on a busy machine a task's wall time also counts the time its thread waited for a core, and
 * that is answered beside it.
 */
export function frameWork(trace: Buffer): FrameWork {
  // Top-level events can nest: a task inside another is counted once, as part of the outer one.
  const spans: { from: number; to: number; rate: number }[] = [];
  for (const task of pageMainTasks(trace)) {
    const last = spans.at(-1);
    const to = task.ts + task.dur!;
    if (last && to <= last.to) continue;
    spans.push({ from: Math.max(task.ts, last?.to ?? task.ts), to, rate: Math.min(1, (task.tdur ?? task.dur!) / task.dur!) });
  }
  if (spans.length === 0) return { p95: Number.NaN, wallP95: Number.NaN, frames: 0, buckets: [], wallBuckets: [] };
  const start = spans[0]!.from;
  const frame = FRAME_MS * 1000;
  const count = Math.ceil((spans.at(-1)!.to - start) / frame) + 1;
  const wall = new Array<number>(count).fill(0);
  const thread = new Array<number>(count).fill(0);
  // Each task's time goes to the frame intervals it overlaps, its thread time spread evenly
  // over its wall time.
  for (const span of spans) {
    const from = span.from - start;
    const to = span.to - start;
    for (let index = Math.floor(from / frame); index <= Math.floor(to / frame) && index < count; index += 1) {
      const overlap = Math.min(to, (index + 1) * frame) - Math.max(from, index * frame);
      if (overlap <= 0) continue;
      wall[index]! += overlap / 1000;
      thread[index]! += (overlap * span.rate) / 1000;
    }
  }
  return { p95: percentile(thread, 0.95), wallP95: percentile(wall, 0.95), frames: count, buckets: thread, wallBuckets: wall };
}

/** Runs `run` under a "toplevel" trace of the page and answers its frame work beside its result. */
export async function traced<T>(browser: Browser, page: Page, run: () => Promise<T>): Promise<{ result: T } & FrameWork> {
  await browser.startTracing(page, { categories: ["toplevel"] });
  const result = await run();
  return { result, ...frameWork(await browser.stopTracing()) };
}
