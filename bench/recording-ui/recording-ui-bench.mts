// The recording pages' own cost on the main thread, in Debian's Chromium with a fake microphone:
//   "/screen-record" in the desktop window (the fake host's recorder): 30 s recording with the
//                    timer, both level meters and the host's system-audio levels at 15 sets a
//                    second (no preview frames), beside 30 s idle with the microphone off;
//   "/record":       30 s recording (timer, visualiser, silence check) beside 30 s idle.
// Main-thread ms per frame = growth of CDP Performance.getMetrics' TaskDuration ÷ the animation
// frames the page saw; the ratio is 2 ms ÷ (recording − idle), target >= 1. The meters' draw times
// come from their user-timing measures.
import type { BrowserContext, CDPSession, Page } from "playwright-core";
import { FakeDesktopHost } from "../../testing/fake-host/index.ts";
import { startFakeService } from "../../testing/fake-service/index.ts";
import { SEED_USERS } from "../../testing/fake-service/seed.ts";
import { startAppServer } from "../../web/e2e/support/app-server.ts";
import { benchContext, CHROMIUM, chromium, percentile, signInThroughStorage } from "../support/browser-bench.ts";

const APP_DIR = process.env.VT_BENCH_APP_DIR ?? "";
const PHASE_MS = Number(process.env.VT_BENCH_PHASE_MS ?? 30_000);
const LEVEL_SETS_PER_SECOND = 15;
const BUDGET_MS = 2;
const LOADED_MS = 60_000;
// VISUALISER_DRAW_MEASURE of web/recording/waveform-visualiser.tsx.
const VISUALISER_DRAW_MEASURE = "recording-visualiser-draw";

// Counts animation frames and keeps every draw measure of the meters, even the cleared ones.
const INSTRUMENT = (measureName: string) => {
  const bench = { frames: 0, draws: [] as number[] };
  (window as unknown as { __bench: typeof bench }).__bench = bench;
  const count = () => {
    bench.frames += 1;
    requestAnimationFrame(count);
  };
  requestAnimationFrame(count);
  new PerformanceObserver((list) => {
    for (const entry of list.getEntries()) if (entry.name === measureName) bench.draws.push(entry.duration);
  }).observe({ entryTypes: ["measure"] });
};

interface Phase {
  msPerFrame: number;
  frames: number;
  draws: number[];
}

/** Main-thread work per animation frame over `PHASE_MS`, with the meters' draws of that time. */
async function measurePhase(page: Page, cdp: CDPSession, label: string): Promise<Phase> {
  const taskSeconds = async () => (await cdp.send("Performance.getMetrics")).metrics.find((metric) => metric.name === "TaskDuration")?.value ?? Number.NaN;
  const reset = () => page.evaluate(() => {
    const bench = (window as unknown as { __bench: { frames: number; draws: number[] } }).__bench;
    bench.frames = 0;
    bench.draws = [];
  });
  await reset();
  const before = await taskSeconds();
  process.stderr.write(`${label}: ${PHASE_MS / 1000} s\n`);
  await page.waitForTimeout(PHASE_MS);
  const after = await taskSeconds();
  const { frames, draws } = await page.evaluate(() => (window as unknown as { __bench: { frames: number; draws: number[] } }).__bench);
  return { msPerFrame: ((after - before) * 1000) / Math.max(1, frames), frames, draws };
}

async function openPage(context: BrowserContext): Promise<{ page: Page; cdp: CDPSession }> {
  const page = await context.newPage();
  const cdp = await context.newCDPSession(page);
  await cdp.send("Performance.enable", { timeDomain: "threadTicks" });
  return { page, cdp };
}

function report(name: string, idle: Phase, recording: Phase, extra: string): string {
  const growth = recording.msPerFrame - idle.msPerFrame;
  // A growth at or below 0 is within the noise: the ratio is capped rather than infinite.
  const ratio = BUDGET_MS / Math.max(growth, 0.001);
  const draws = recording.draws.length > 0 ? `, meters' draw p95 ${percentile(recording.draws, 0.95).toFixed(3)} ms over ${recording.draws.length} draws` : "";
  return `${name}: ${ratio.toFixed(2)} (recording ${recording.msPerFrame.toFixed(3)} ms per frame over ${recording.frames} frames, idle ${idle.msPerFrame.toFixed(3)} ms over ${idle.frames} frames${draws}; ${extra}; target >= 1)`;
}

async function settingsSwitch(page: Page, name: string, on: boolean): Promise<void> {
  await page.getByRole("button", { name: "Recording settings" }).click();
  const dialog = page.getByRole("dialog", { name: "Recording settings" });
  const control = dialog.getByRole("switch", { name });
  await control.waitFor();
  await page.waitForTimeout(500);
  // The dialog may still be taking in the stored choices when it first shows: click until the
  // switch reads as wanted, and apply only a change (Apply stays disabled without one).
  for (let tries = 0; (await control.getAttribute("aria-checked")) !== String(on); tries += 1) {
    if (tries === 20) throw new Error(`the ${name} switch does not turn ${on ? "on" : "off"}`);
    await control.click();
    await page.waitForTimeout(250);
  }
  const apply = dialog.getByRole("button", { name: "Apply" });
  if (await apply.isEnabled()) await apply.click();
  else await page.keyboard.press("Escape");
  await dialog.waitFor({ state: "hidden" });
}

async function screenRecordPage(context: BrowserContext, service: Awaited<ReturnType<typeof startFakeService>>, appUrl: (path: string) => string): Promise<string> {
  const host = await FakeDesktopHost.install(context);
  try {
    const tokens = service.state.issueTokens(SEED_USERS.student.id);
    host.keychain.pair = { accessToken: tokens.accessToken, refreshToken: tokens.refreshToken };
    const stored = host.store("auth.json");
    stored.set("accessTokenExpiresAt", tokens.accessTokenExpiresAt);
    stored.set("refreshTokenExpiresAt", tokens.refreshTokenExpiresAt);
    stored.set("user", JSON.stringify(service.state.findUser(SEED_USERS.student.id)));
    const { page, cdp } = await openPage(context);
    await host.attach(page);
    await page.goto(appUrl("/screen-record"));
    await page.getByText("Choose a screen or window, then press Record.").waitFor({ timeout: LOADED_MS });

    await settingsSwitch(page, "Microphone", false);
    const idle = await measurePhase(page, cdp, "screen recording page idle, microphone off");

    await settingsSwitch(page, "Microphone", true);
    await page.getByRole("button", { name: "Start recording" }).click();
    const picker = page.getByRole("dialog", { name: "Choose what to record" });
    await picker.getByRole("radio").first().click();
    await picker.getByRole("button", { name: "Share" }).click();
    await page.getByText("Now recording", { exact: true }).waitFor({ timeout: LOADED_MS });
    let phase = 0;
    const levels = setInterval(() => {
      phase += 1;
      void host.recorder.emitLevels(Array.from({ length: 16 }, (_, band) => 0.5 + 0.5 * Math.sin(phase / 3 + band / 2)));
    }, 1000 / LEVEL_SETS_PER_SECOND);
    let recording: Phase;
    try {
      recording = await measurePhase(page, cdp, "screen recording page recording");
    } finally {
      clearInterval(levels);
    }
    const shown = await page.getByTestId("screen-recording-time").textContent();
    await page.close();
    return report("screen recording page", idle, recording, `timer at ${shown?.trim()}, system-audio levels at ${LEVEL_SETS_PER_SECOND} sets a second, no preview`);
  } finally {
    host.removeTemporaryFiles();
  }
}

async function audioRecordPage(context: BrowserContext, service: Awaited<ReturnType<typeof startFakeService>>, appUrl: (path: string) => string): Promise<string> {
  await signInThroughStorage(context, service, SEED_USERS.student.email);
  const { page, cdp } = await openPage(context);
  await page.goto(appUrl("/record"));
  const toolbar = page.getByRole("toolbar", { name: "Recording controls" });
  await toolbar.getByRole("button", { name: "Start recording" }).waitFor({ timeout: LOADED_MS });
  await page.waitForFunction(() => document.querySelector('[data-slot="record-page"]')?.getAttribute("data-monitor") === "open", undefined, { timeout: LOADED_MS });
  const idle = await measurePhase(page, cdp, "/record idle");
  await toolbar.getByRole("button", { name: "Start recording" }).click();
  await toolbar.getByRole("button", { name: "Pause recording" }).waitFor({ timeout: LOADED_MS });
  const recording = await measurePhase(page, cdp, "/record recording");
  await page.close();
  return report("/record page", idle, recording, "timer, visualiser and silence check on the fake microphone");
}

async function main(): Promise<void> {
  if (!APP_DIR) throw new Error("VT_BENCH_APP_DIR must name a build of the interface");
  const service = await startFakeService();
  const app = await startAppServer({ root: APP_DIR, apiOrigin: service.origin });
  const browser = await chromium.launch({
    executablePath: CHROMIUM,
    headless: true,
    args: ["--use-fake-device-for-media-stream", "--use-fake-ui-for-media-stream", "--autoplay-policy=no-user-gesture-required"],
  });
  const lines: string[] = [];
  try {
    for (const run of [screenRecordPage, audioRecordPage]) {
      const context = await benchContext(browser, { viewport: { width: 1280, height: 800 }, permissions: ["microphone"] });
      await context.addInitScript(INSTRUMENT, VISUALISER_DRAW_MEASURE);
      try {
        lines.push(await run(context, service, (path) => app.url(path)));
      } finally {
        await context.close();
      }
    }
  } finally {
    await browser.close();
    await app.stop();
    await service.stop();
  }
  for (const line of lines) console.log(line);
}

await main();
