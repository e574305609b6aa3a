// The API client against the fake service: renewal shared by concurrent requests, one retry,
// and what a failed renewal does to the stored sign-in.
import { SEED_USERS } from "../../../testing/fake-service/seed.ts";
import type { Page } from "@playwright/test";
import { expect, storeSignIn, test } from "./harness-fixtures.ts";

const PAST = "2020-01-01T00:00:00.000Z";

/** Counts the auth-failure signals in the page from now on. */
async function countAuthFailures(page: Page) {
  await page.evaluate(() => {
    (window as unknown as { failures: number }).failures = 0;
    window.__vtAuth.api.onAuthFailure(() => ((window as unknown as { failures: number }).failures += 1));
  });
  return () => page.evaluate(() => (window as unknown as { failures: number }).failures);
}

test("ten parallel requests with an expired access token share one renewal and all carry the new bearer", async ({ page, openHarness, fakeService }) => {
  await openHarness();
  const old = await storeSignIn(page, fakeService, { accessTokenExpiresAt: PAST });
  fakeService.clearRequests();

  const names = await page.evaluate(() =>
    Promise.all(Array.from({ length: 10 }, () => window.__vtAuth.api.apiJson("/self").then((answer: { data: { id: string } }) => answer.data.id))),
  );
  expect(names).toEqual(Array(10).fill(SEED_USERS.student.id));

  const renewed = await page.evaluate(() => localStorage.getItem("accessToken"));
  expect(renewed).not.toBe(old.accessToken);
  const requests = fakeService.requests();
  const refreshes = requests.filter((request) => request.path === "/auth/refresh");
  expect(refreshes).toEqual([expect.objectContaining({ method: "POST", body: { refreshToken: old.refreshToken }, authorization: null, status: 200 })]);
  const reads = requests.filter((request) => request.path === "/self");
  expect(reads).toHaveLength(10);
  for (const read of reads) expect(read.authorization).toBe(`Bearer ${renewed}`);
  // The renewed pair replaced the old one in the storage that held it.
  expect(await page.evaluate(() => sessionStorage.getItem("accessToken"))).toBeNull();
});

test.describe("in the desktop host", () => {
  test.use({ desktopHost: true });

  test("parallel requests with an expired token still share one renewal, stored in the keychain", async ({ page, openHarness, fakeService, host }) => {
    const tokens = fakeService.state.issueTokens(SEED_USERS.student.id);
    host!.keychain.pair = { accessToken: tokens.accessToken, refreshToken: tokens.refreshToken };
    const file = host!.store("auth.json");
    file.set("accessTokenExpiresAt", PAST);
    file.set("refreshTokenExpiresAt", tokens.refreshTokenExpiresAt);
    await openHarness();

    await page.evaluate(() => Promise.all(Array.from({ length: 10 }, () => window.__vtAuth.api.apiJson("/self"))));
    expect(fakeService.requests().filter((request) => request.path === "/auth/refresh")).toHaveLength(1);
    const renewed = host!.keychain.pair!.accessToken;
    expect(renewed).not.toBe(tokens.accessToken);
    expect(new Set(fakeService.requests().filter((request) => request.path === "/self").map((request) => request.authorization))).toEqual(new Set([`Bearer ${renewed}`]));
    expect(Date.parse(String(file.get("accessTokenExpiresAt")))).toBeGreaterThan(Date.now());
  });
});

test("a rejected token is renewed once and the caller gets the retry's answer", async ({ page, openHarness, fakeService }) => {
  await openHarness();
  const tokens = await storeSignIn(page, fakeService);
  fakeService.state.accessTokens.delete(tokens.accessToken); // the server no longer knows it
  const failures = await countAuthFailures(page);
  fakeService.clearRequests();

  const answer = await page.evaluate(() => window.__vtAuth.api.apiJson("/self"));
  expect(answer).toEqual({ status: "success", data: expect.objectContaining({ id: SEED_USERS.student.id }) });
  expect(fakeService.requests().map((request) => `${request.method} ${request.path} ${request.status}`)).toEqual([
    "GET /self 401",
    "POST /auth/refresh 200",
    "GET /self 200",
  ]);
  expect(await failures()).toBe(0);
});

test("without stored tokens a 401 clears storage, fires the listener once and throws ApiError 401", async ({ page, openHarness, fakeService }) => {
  await openHarness();
  await page.evaluate(() => localStorage.setItem("user", '{"id":"left-over"}'));
  const failures = await countAuthFailures(page);

  const outcome = await page.evaluate(async () => {
    const results = [];
    for (let i = 0; i < 2; i += 1) {
      results.push(await window.__vtAuth.api.apiJson("/self").catch((error: { name: string; status: number; message: string }) => ({ name: error.name, status: error.status, message: error.message })));
    }
    return { results, user: localStorage.getItem("user") };
  });
  expect(outcome.results).toEqual(Array(2).fill({ name: "ApiError", status: 401, message: "API error 401" }));
  expect(outcome.user).toBeNull();
  expect(await failures()).toBe(1); // the latch holds until a new sign-in
  const reads = fakeService.requests().filter((request) => request.path === "/self");
  expect(reads.map((request) => request.authorization)).toEqual([null, null]);
  expect(fakeService.requests().filter((request) => request.path === "/auth/refresh")).toEqual([]);
});

test.describe("a failed renewal", () => {
  const cases = [
    { name: "5xx", fault: { status: 503 }, signedOut: false, error: "ApiError 503" },
    { name: "network failure", fault: { disconnect: true }, signedOut: false, error: "TypeError" },
    { name: "4xx", fault: { status: 401 }, signedOut: true, error: "ApiError 401" },
    { name: "malformed answer", fault: { status: 200, malformed: true }, signedOut: true, error: "ApiError 401" },
    { name: "answer without refreshTokenExpiresAt", fault: { status: 200, body: { status: "success", data: { accessToken: "a", accessTokenExpiresAt: "2099-01-01T00:00:00Z", refreshToken: "r" } } }, signedOut: true, error: "ApiError 401" },
  ];
  for (const { name, fault, signedOut, error } of cases) {
    test(`${name}: ${signedOut ? "ends the sign-in" : "keeps the tokens and fails only the request"}`, async ({ page, openHarness, fakeService }) => {
      await openHarness();
      const tokens = await storeSignIn(page, fakeService, { accessTokenExpiresAt: PAST });
      fakeService.addFault({ method: "POST", path: "/auth/refresh", ...fault });
      const failures = await countAuthFailures(page);

      const failure = await page.evaluate(() =>
        window.__vtAuth.api.apiJson("/self").then(
          () => "answered",
          (caught: { name: string; status?: number }) => (caught.name === "ApiError" ? `ApiError ${caught.status}` : caught.name),
        ),
      );
      expect(failure).toBe(error);
      const stored = await page.evaluate(() => localStorage.getItem("refreshToken"));
      expect(stored).toBe(signedOut ? null : tokens.refreshToken);
      expect(await failures()).toBe(signedOut ? 1 : 0);
    });
  }
});
