import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { capturedLogs, messagesAt } from "../services/testing/captured-log.ts";
import { setApiBaseUrl } from "../api/client.ts";
import { loginWithMagicLink, login } from "./auth-api.ts";
import { StoredSignInNotClearedError, useAuthStore, waitForAuthInitialisation } from "./auth-store.ts";
import { clearStoredSignIn, createBrowserTokenBackend, loadTokens, saveTokens, saveUser, setTokenBackend } from "./token-storage.ts";
import type { UserRecord } from "../records/user.ts";

vi.mock("../core/logger.ts", () => import("../services/testing/captured-log.ts"));

const FUTURE = "2099-01-01T00:00:00.000Z";
const TOKENS = { accessToken: "a", accessTokenExpiresAt: FUTURE, refreshToken: "r", refreshTokenExpiresAt: FUTURE, tokenType: "bearer" as const };
const USER = { id: "u1", email: "u@x.test", name: { firstName: "U", lastName: "One", fullName: "U One" }, role: "student", meta: {}, deleted: false, location: "GB" } as UserRecord;

let posted: string[];
function serve(answer: (path: string, init: RequestInit) => Response | Promise<Response>) {
  vi.stubGlobal("fetch", (url: string, init: RequestInit) => {
    const path = url.slice("http://api.test".length);
    posted.push(path);
    return Promise.resolve(answer(path, init));
  });
}
const ok = (data: unknown) => new Response(JSON.stringify({ status: "success", data }), { status: 200 });

beforeEach(() => {
  setApiBaseUrl("http://api.test");
  posted = [];
  capturedLogs.length = 0;
  localStorage.clear();
  sessionStorage.clear();
  useAuthStore.setState({ user: null, accessToken: null, isAuthenticated: false, isInitialising: true });
});
afterEach(() => {
  vi.useRealTimers();
  setTokenBackend(null);
});

describe("initialise", () => {
  it("restores a complete stored sign-in", async () => {
    await saveTokens(TOKENS, true);
    await saveUser(USER, true);
    await useAuthStore.getState().initialise();
    expect(useAuthStore.getState()).toMatchObject({ user: USER, accessToken: "a", isAuthenticated: true, isInitialising: false });
  });

  it("starts signed out and removes a stored sign-in whose user is no JSON", async () => {
    await saveTokens(TOKENS, true);
    localStorage.setItem("user", "{broken");
    await useAuthStore.getState().initialise();
    expect(useAuthStore.getState()).toMatchObject({ user: null, isAuthenticated: false, isInitialising: false });
    expect(localStorage.getItem("accessToken")).toBeNull();
    expect(messagesAt("warn")).toContain("Failed to restore the stored session; starting signed out");
  });
});

it("waitForAuthInitialisation gives up after 10 s with a warning", async () => {
  vi.useFakeTimers();
  let settled = false;
  void waitForAuthInitialisation().then(() => (settled = true));
  await vi.advanceTimersByTimeAsync(9_999);
  expect(settled).toBe(false);
  await vi.advanceTimersByTimeAsync(1);
  expect(settled).toBe(true);
  expect(messagesAt("warn")).toEqual(["Auth initialisation did not settle in time; continuing signed out"]);
});

describe("sign-in calls", () => {
  it.each([
    ["no name", undefined, { firstName: null, lastName: null, fullName: "n@x.test" }],
    ["an empty name", { firstName: "", lastName: "", fullName: "" }, { firstName: "", lastName: "", fullName: "n@x.test" }],
    ["only first and last", { firstName: "Ada", lastName: "Lee" }, { firstName: "Ada", lastName: "Lee", fullName: "Ada Lee" }],
  ])("store a user with %s in shape, named by what it has", async (_name, name, expected) => {
    serve(() => ok({ ...TOKENS, self: { id: "u2", email: "n@x.test", name } }));
    const answer = await login("n@x.test", "pw", true);
    expect(answer.self.name).toEqual(expected);
    expect(JSON.parse(localStorage.getItem("user")!)).toMatchObject({ id: "u2", name: { fullName: expected.fullName } });
  });

  it("post one magic-link key once per sign-in generation, and again after a failure", async () => {
    let fail = true;
    serve(() => (fail ? new Response("{}", { status: 401 }) : ok({ ...TOKENS, self: USER })));
    await expect(loginWithMagicLink("k1")).rejects.toMatchObject({ status: 401 });
    fail = false;
    const [first, second] = await Promise.all([loginWithMagicLink("k1"), loginWithMagicLink("k1")]);
    expect(first).toBe(second);
    expect(posted).toEqual(["/auth/login-with-magic-link", "/auth/login-with-magic-link"]);

    await clearStoredSignIn();
    await loginWithMagicLink("k1");
    expect(posted).toHaveLength(3);
  });

  it("do not store a magic-link answer that arrives after a sign-out", async () => {
    let answer!: () => void;
    serve(() => new Promise<Response>((resolve) => (answer = () => resolve(ok({ ...TOKENS, self: USER })))));
    const attempt = loginWithMagicLink("k2");
    await vi.waitFor(() => expect(posted).toHaveLength(1));
    await clearStoredSignIn();
    answer();
    await expect(attempt).resolves.toMatchObject({ self: { id: "u1" } });
    expect(await loadTokens()).toBeNull();
    expect(messagesAt("warn")).toContain("magic-link login completed after a sign-out; not persisting the session");
  });
});

describe("logout", () => {
  it("ends signed out and wiped while the server never answers; the revocation gives up after 10 s", async () => {
    vi.useFakeTimers();
    await saveTokens(TOKENS, true);
    await saveUser(USER, true);
    useAuthStore.getState().setAuth(USER, "a");
    localStorage.setItem("vt-ui", "{}");
    let revokeInit: RequestInit | undefined;
    serve((_path, init) => {
      revokeInit = init;
      return new Promise<Response>((_resolve, reject) => init.signal!.addEventListener("abort", () => reject(new DOMException("aborted", "AbortError"))));
    });

    await useAuthStore.getState().logout();
    expect(useAuthStore.getState()).toMatchObject({ user: null, accessToken: null, isAuthenticated: false });
    expect(localStorage.getItem("vt-ui")).toBeNull();
    expect(localStorage.getItem("accessToken")).toBeNull();
    expect(posted).toEqual(["/users/u1/revoke-auth-tokens"]);
    expect(revokeInit).toMatchObject({ method: "PUT", body: '{"refreshToken":"r"}', headers: { Authorization: "Bearer a" } });

    await vi.advanceTimersByTimeAsync(10_000);
    expect(messagesAt("warn")).toContain("Revoking the session on the server failed; the user is signed out anyway");
  });

  it("still revokes on the server when the keychain cannot be cleared, and says the local part failed", async () => {
    const storage = createBrowserTokenBackend();
    setTokenBackend({ ...storage, clear: () => Promise.reject(new Error("keychain locked")) });
    await saveTokens(TOKENS, true);
    await saveUser(USER, true);
    useAuthStore.getState().setAuth(USER, "a");
    const revoked: unknown[] = [];
    serve((path, init) => {
      revoked.push([path, init.body]);
      return ok(null);
    });

    await expect(useAuthStore.getState().logout()).rejects.toBeInstanceOf(StoredSignInNotClearedError);
    expect(revoked).toEqual([["/users/u1/revoke-auth-tokens", '{"refreshToken":"r"}']]);
    expect(useAuthStore.getState()).toMatchObject({ user: null, isAuthenticated: false });
    expect(messagesAt("warn")).toContain("Failed to clear stored tokens");
  });

  it("sends no revocation for a user id that is a dot segment, and still signs out", async () => {
    await saveTokens(TOKENS, true);
    await saveUser({ ...USER, id: ".." }, true);
    useAuthStore.getState().setAuth({ ...USER, id: ".." }, "a");
    serve(() => ok(null));
    await useAuthStore.getState().logout();
    await vi.waitFor(() => expect(messagesAt("warn")).toContain("Revoking the session on the server failed; the user is signed out anyway"));
    expect(posted).toEqual([]);
    expect(await loadTokens()).toBeNull();
  });
});
