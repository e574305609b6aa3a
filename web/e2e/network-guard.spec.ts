import { readdirSync, readFileSync } from "node:fs";
import { expect, test } from "./support/fixtures.ts";
import { SUITE_DISABLED_FEATURES } from "./support/chromium-launch.ts";
import { isLoopbackUrl, NETWORK_GUARD_ARGS } from "./support/network-guard.ts";

test("requests to non-loopback addresses are aborted and recorded", async ({ page, openApp, networkGuard }) => {
  await openApp("/");
  const outcome = await page.evaluate(async () => {
    try {
      await fetch("https://example.invalid/ping");
      return "reached";
    } catch {
      return "aborted";
    }
  });
  expect(outcome).toBe("aborted");
  const closeCode = await page.evaluate(
    () =>
      new Promise<number>((resolve) => {
        const socket = new WebSocket("wss://example.invalid/socket");
        socket.onclose = (event) => resolve(event.code);
      }),
  );
  expect(closeCode).not.toBe(1000);
  // Taking the blocked requests out keeps this test from failing; any left would fail it.
  expect(networkGuard.takeBlocked()).toEqual(["https://example.invalid/ping", "wss://example.invalid/socket"]);
});

test("loopback requests pass", async ({ page, openApp, fakeService }) => {
  await openApp("/");
  const status = await page.evaluate(async (url) => (await fetch(url)).status, `${fakeService.origin}/__control/health`);
  expect(status).toBe(200);
});

test("only loopback, data, blob and the browser's own addresses count as allowed", () => {
  for (const url of ["http://127.0.0.1:1/x", "http://localhost:5173/", "ws://[::1]:9/", "http://127.8.0.1/", "data:text/plain,x", "blob:http://127.0.0.1/1", "chrome-extension://mhjfbmdgcfjbbpaeojofohoefgiehjai/index.html", "chrome://resources/js/util.js"]) {
    expect(isLoopbackUrl(url), url).toBe(true);
  }
  for (const url of ["https://example.com/", "http://10.0.0.1/", "http://192.168.1.2/", "https://vantrel-e2e-api.invalid/api", "http://127.0.0.1.example.com/", "ftp://127.0.0.1/"]) {
    expect(isLoopbackUrl(url), url).toBe(false);
  }
});

// Chromium keeps only the last --disable-features switch: one more, Playwright's own after an
// update of its list, would silently turn either its features or the suite's back on.
test("the browser runs with the guard's proxy and one feature switch holding Playwright's features and the suite's", async ({ browser }) => {
  expect(browser.isConnected()).toBe(true);
  // The worker's browser is the one child process of this worker that is Chromium's browser.
  const launched = readdirSync("/proc")
    .filter((pid) => /^\d+$/.test(pid))
    .flatMap((pid) => {
      try {
        const parent = Number(/^PPid:\s+(\d+)/m.exec(readFileSync(`/proc/${pid}/status`, "utf8"))?.[1]);
        const args = readFileSync(`/proc/${pid}/cmdline`, "utf8").split("\0").filter(Boolean);
        return parent === process.pid && /chromium/.test(args[0] ?? "") && !args.some((arg) => arg.startsWith("--type=")) ? [args] : [];
      } catch {
        return []; // a process that ended meanwhile
      }
    });
  expect(launched).toHaveLength(1);
  const args = launched[0]!;
  for (const arg of NETWORK_GUARD_ARGS) expect(args).toContain(arg);
  const switches = args.filter((arg) => arg.startsWith("--disable-features="));
  expect(switches).toHaveLength(1);
  const features = switches[0]!.slice("--disable-features=".length).split(",");
  expect(features).toEqual(expect.arrayContaining(["PaintHolding", "HttpsUpgrades", ...SUITE_DISABLED_FEATURES]));
});
