import { expect, test } from "./support/fixtures.ts";
import { isLoopbackUrl } from "./support/network-guard.ts";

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

test("only loopback, data and blob addresses count as allowed", () => {
  for (const url of ["http://127.0.0.1:1/x", "http://localhost:5173/", "ws://[::1]:9/", "http://127.8.0.1/", "data:text/plain,x", "blob:http://127.0.0.1/1"]) {
    expect(isLoopbackUrl(url), url).toBe(true);
  }
  for (const url of ["https://example.com/", "http://10.0.0.1/", "http://192.168.1.2/", "https://vantrel-e2e-api.invalid/api", "http://127.0.0.1.example.com/", "ftp://127.0.0.1/"]) {
    expect(isLoopbackUrl(url), url).toBe(false);
  }
});
