// The fake service itself, through its HTTP interface (no browser page needed).
import { SEED_PASSWORD, SEED_USERS, startFakeService } from "../../testing/fake-service/index.ts";
import { expect, test } from "./support/fixtures.ts";

async function call(url: string, init: RequestInit & { json?: unknown } = {}) {
  const { json, ...rest } = init;
  const response = await fetch(url, {
    ...rest,
    headers: { ...(json === undefined ? {} : { "Content-Type": "application/json" }), ...(rest.headers as Record<string, string>) },
    body: json === undefined ? rest.body : JSON.stringify(json),
  });
  const text = await response.text();
  let body: unknown = text;
  try {
    body = JSON.parse(text);
  } catch {
    // not JSON
  }
  return { status: response.status, headers: response.headers, body, text };
}

test("seeds accounts and sessions and signs a seeded user in through the control route", async ({ fakeService }) => {
  expect(fakeService.state.findAccountByEmail(SEED_USERS.student.email)?.password).toBe(SEED_PASSWORD);
  expect(fakeService.state.sessionsOf(SEED_USERS.student.id).length).toBeGreaterThan(0);
  const signIn = await call(`${fakeService.origin}/__control/sign-in`, { method: "POST", json: { email: SEED_USERS.student.email } });
  const data = (signIn.body as { data: { accessToken: string; self: { id: string } } }).data;
  expect(data.self.id).toBe(SEED_USERS.student.id);
  expect(data.accessToken.split(".")).toHaveLength(3);
  const self = await call(`${fakeService.apiBaseUrl}/self`, { headers: { Authorization: `Bearer ${data.accessToken}` } });
  expect(self.status).toBe(200);
  expect(self.body).toMatchObject({ status: "success", data: { email: SEED_USERS.student.email, role: "student" } });
});

test("logs API requests with their bodies and clears the log", async ({ fakeService }) => {
  await call(`${fakeService.apiBaseUrl}/self?x=1`, { method: "POST", json: { hello: "world" } });
  await call(`${fakeService.apiBaseUrl}/unknown`, { method: "PUT", body: new Uint8Array([1, 2, 3]), headers: { "Content-Type": "application/octet-stream" } });
  expect(fakeService.requests()).toEqual([
    expect.objectContaining({ seq: 1, method: "POST", url: "/self?x=1", path: "/self", query: { x: "1" }, body: { hello: "world" }, status: 405 }),
    expect.objectContaining({ seq: 2, method: "PUT", path: "/unknown", body: { bytes: 3 }, status: 404 }),
  ]);
  const logged = await call(`${fakeService.origin}/__control/requests`);
  expect((logged.body as { data: { requests: unknown[] } }).data.requests).toHaveLength(2);
  await call(`${fakeService.origin}/__control/requests`, { method: "DELETE" });
  expect(fakeService.requests()).toEqual([]);
});

test("fault switches force statuses, delays, malformed bodies and dropped connections", async ({ fakeService }) => {
  const add = (spec: unknown) => call(`${fakeService.origin}/__control/faults`, { method: "POST", json: spec });
  await add({ method: "GET", path: "/self", status: 503, times: 1 });
  expect((await call(`${fakeService.apiBaseUrl}/self`)).status).toBe(503);
  expect((await call(`${fakeService.apiBaseUrl}/self`)).status).toBe(401);

  await add({ pathPrefix: "/self", malformed: true, times: 1 });
  const malformed = await call(`${fakeService.apiBaseUrl}/self`);
  expect(malformed.status).toBe(200);
  expect(malformed.headers.get("content-type")).toContain("application/json");
  expect(() => JSON.parse(malformed.text)).toThrow();

  await add({ pathPattern: "^/se", delayMs: 300, times: 1 });
  const started = Date.now();
  expect((await call(`${fakeService.apiBaseUrl}/self`)).status).toBe(401);
  expect(Date.now() - started).toBeGreaterThanOrEqual(280);

  await add({ path: "/self", disconnect: true, times: 1 });
  await expect(fetch(`${fakeService.apiBaseUrl}/self`)).rejects.toThrow();

  await add({ path: "/self", status: 422, body: { status: "error", code: "custom" } });
  expect((await call(`${fakeService.apiBaseUrl}/self`)).body).toEqual({ status: "error", code: "custom" });
  expect((await call(`${fakeService.apiBaseUrl}/self`)).status).toBe(422);
  await call(`${fakeService.origin}/__control/faults`, { method: "DELETE" });
  await add({ path: "/self", status: 502, emptyBody: true, times: 1 });
  expect(await call(`${fakeService.apiBaseUrl}/self`)).toMatchObject({ status: 502, text: "" });
  await call(`${fakeService.origin}/__control/faults`, { method: "DELETE" });
  expect((await call(`${fakeService.apiBaseUrl}/self`)).status).toBe(401);

  expect(fakeService.requests().map((request) => request.faultId !== null)).toEqual([true, false, true, true, true, true, true, true, false]);
  expect((await add({ status: 500 })).status).toBe(400);
});

test("the clock, expired tokens and reset", async ({ fakeService }) => {
  const signIn = await call(`${fakeService.origin}/__control/sign-in`, { method: "POST", json: { email: SEED_USERS.noteTaker.email, accessTtlMs: 60_000 } });
  const { accessToken, accessTokenExpiresAt } = (signIn.body as { data: { accessToken: string; accessTokenExpiresAt: string } }).data;
  await call(`${fakeService.origin}/__control/clock`, { method: "POST", json: { now: accessTokenExpiresAt } });
  expect((await call(`${fakeService.apiBaseUrl}/self`, { headers: { Authorization: `Bearer ${accessToken}` } })).status).toBe(401);

  fakeService.state.sessions = [];
  await call(`${fakeService.origin}/__control/reset`, { method: "POST", json: {} });
  expect(fakeService.state.sessions.length).toBeGreaterThan(0);
  expect(fakeService.requests()).toEqual([]);
  expect(Math.abs(fakeService.state.now() - Date.now())).toBeLessThan(5_000);
  await call(`${fakeService.origin}/__control/reset`, { method: "POST", json: { seed: "empty" } });
  expect(fakeService.state.accounts).toEqual([]);
});

test("answers CORS for loopback and allowed origins only", async ({ fakeService }) => {
  const preflight = (origin: string) =>
    call(`${fakeService.apiBaseUrl}/self`, {
      method: "OPTIONS",
      headers: { Origin: origin, "Access-Control-Request-Method": "PUT", "Access-Control-Request-Headers": "authorization,content-type" },
    });
  const loopback = await preflight("http://127.0.0.1:5173");
  expect(loopback.status).toBe(204);
  expect(loopback.headers.get("access-control-allow-origin")).toBe("http://127.0.0.1:5173");
  expect(loopback.headers.get("access-control-allow-headers")).toBe("authorization,content-type");
  expect((await preflight("https://evil.example")).headers.get("access-control-allow-origin")).toBeNull();
  fakeService.allowOrigin("vantrel://localhost");
  expect((await preflight("vantrel://localhost")).headers.get("access-control-allow-origin")).toBe("vantrel://localhost");
  expect(fakeService.requests()).toEqual([]);
  // A reset (as between tests) drops origins added while the service ran.
  fakeService.reset();
  expect((await preflight("vantrel://localhost")).headers.get("access-control-allow-origin")).toBeNull();
});

test("picks a free port or takes the one it is given, on loopback only", async () => {
  const first = await startFakeService();
  const second = await startFakeService({ port: 0, seed: "demo" });
  try {
    expect(first.port).not.toBe(second.port);
    expect(second.state.sessions.length).toBeGreaterThan(first.state.sessions.length);
    await expect(startFakeService({ port: first.port })).rejects.toThrow();
    await expect(startFakeService({ host: "0.0.0.0" })).rejects.toThrow("loopback");
  } finally {
    await Promise.all([first.stop(), second.stop()]);
  }
});
