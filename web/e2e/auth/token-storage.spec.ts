// Token storage in a plain browser and in the desktop host, with the sign-in calls that fill it.
import { SEED_PASSWORD, SEED_USERS } from "../../../testing/fake-service/seed.ts";
import { expect, test } from "./harness-fixtures.ts";

const SIGN_IN_KEYS = ["accessToken", "accessTokenExpiresAt", "refreshToken", "refreshTokenExpiresAt", "user"];
const { email } = SEED_USERS.student;

const storageKeys = (storage: "localStorage" | "sessionStorage") =>
  `Object.keys(${storage}).filter((key) => !key.startsWith("vt-")).sort()`;

test.describe("in a plain browser", () => {
  test("a sign-in without remember me lives in sessionStorage and is gone after a reload", async ({ page, openHarness }) => {
    await openHarness();
    await page.evaluate(([address, password]) => window.__vtAuth.authApi.login(address, password, false), [email, SEED_PASSWORD] as const);
    expect(await page.evaluate(storageKeys("sessionStorage"))).toEqual([...SIGN_IN_KEYS].sort());
    expect(await page.evaluate(storageKeys("localStorage"))).toEqual([]);
    expect(await page.evaluate(() => window.__vtAuth.tokenStorage.loadUser().then((user: { id: string }) => user.id))).toBe(SEED_USERS.student.id);

    await page.reload();
    await page.waitForFunction(() => document.documentElement.dataset.harness === "ready");
    await page.evaluate(() => window.__vtAuth.auth.getState().initialise());
    expect(await page.evaluate(() => window.__vtAuth.auth.getState().isAuthenticated)).toBe(false);
    expect(await page.evaluate(storageKeys("sessionStorage"))).toEqual([]);
  });

  test("a remembered sign-in lives in localStorage and survives a reload", async ({ page, openHarness }) => {
    await openHarness();
    await page.evaluate(([address, password]) => window.__vtAuth.authApi.login(address, password, true), [email, SEED_PASSWORD] as const);
    expect(await page.evaluate(storageKeys("localStorage"))).toEqual([...SIGN_IN_KEYS].sort());

    await page.reload();
    await page.waitForFunction(() => document.documentElement.dataset.harness === "ready");
    await page.evaluate(() => window.__vtAuth.auth.getState().initialise());
    expect(await page.evaluate(() => window.__vtAuth.auth.getState().user?.id)).toBe(SEED_USERS.student.id);
  });
});

test.describe("in the desktop host", () => {
  test.use({ desktopHost: true });

  test("tokens left in an old auth.json move into the keychain on the first load", async ({ page, openHarness, host }) => {
    const file = host!.store("auth.json");
    const old = { accessToken: "old-access", accessTokenExpiresAt: "2099-01-01T00:00:00.000Z", refreshToken: "old-refresh", refreshTokenExpiresAt: "2099-02-01T00:00:00.000Z" };
    for (const [key, value] of Object.entries(old)) file.set(key, value);
    file.set("user", JSON.stringify({ id: "u-1", email: "u@x.test", name: { firstName: "U", lastName: null, fullName: "U" } }));
    await openHarness();

    expect(await page.evaluate(() => window.__vtAuth.tokenStorage.loadTokens())).toEqual(old);
    expect([...file.keys()].sort()).toEqual(["accessTokenExpiresAt", "refreshTokenExpiresAt", "user"]);
    expect(host!.keychain.pair).toEqual({ accessToken: "old-access", refreshToken: "old-refresh" });
    // A second load reads the keychain and leaves the file alone.
    expect(await page.evaluate(() => window.__vtAuth.tokenStorage.loadTokens())).toEqual(old);
    expect(host!.callsOf("store_auth_tokens")).toHaveLength(1);
  });

  test("a keychain failure at sign-out still empties auth.json and is then raised", async ({ page, openHarness, host }) => {
    await openHarness();
    await page.evaluate(([address, password]) => window.__vtAuth.authApi.login(address, password, true), [email, SEED_PASSWORD] as const);
    expect([...host!.store("auth.json").keys()].sort()).toEqual(["accessTokenExpiresAt", "refreshTokenExpiresAt", "user"]);
    host!.failNext("clear_auth_tokens", "Keychain is locked");

    const raised = await page.evaluate(() => window.__vtAuth.tokenStorage.clearStoredSignIn().then(() => "cleared", (error: Error) => error.message));
    expect(raised).toBe("Keychain is locked");
    expect([...host!.store("auth.json").keys()]).toEqual([]);
    // The next launch finds no complete sign-in.
    expect(await page.evaluate(() => window.__vtAuth.tokenStorage.loadTokens())).toBeNull();
  });

  test("a sign-in answer without tokens or user id fails and stores nothing", async ({ page, openHarness, host, fakeService }) => {
    await openHarness();
    const broken = [
      { self: { id: SEED_USERS.student.id } },
      { accessToken: "a", accessTokenExpiresAt: "2099-01-01T00:00:00Z", refreshToken: "r", refreshTokenExpiresAt: "2099-01-01T00:00:00Z", self: { email } },
    ];
    for (const data of broken) {
      fakeService.addFault({ method: "POST", path: "/auth/login", status: 200, body: { status: "success", data }, times: 1 });
      const outcome = await page.evaluate(([address, password]) => window.__vtAuth.authApi.login(address, password, true).then(() => "signed in", (error: Error) => error.name), [email, SEED_PASSWORD] as const);
      expect(outcome).toBe("SignInAnswerError");
    }
    expect(host!.keychain.pair).toBeNull();
    expect([...host!.store("auth.json").keys()]).toEqual([]);
    expect(host!.callsOf("store_auth_tokens")).toEqual([]);
  });
});
