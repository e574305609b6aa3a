import { beforeEach, describe, expect, it } from "vitest";
import type { DesktopStore } from "./token-storage.ts";
import {
  clearStoredSignIn,
  createBrowserTokenBackend,
  createDesktopTokenBackend,
  getAuthGeneration,
  isExpired,
  loadUser,
  refreshTokenTimeLeft,
  saveTokens,
  setTokenBackend,
  type HostCall,
} from "./token-storage.ts";

const FUTURE = "2099-01-01T00:00:00.000Z";
const SET = { accessToken: "a", accessTokenExpiresAt: FUTURE, refreshToken: "r", refreshTokenExpiresAt: FUTURE };

function fakeFile(initial: Record<string, unknown> = {}, failing: Set<string> = new Set()) {
  const entries = new Map(Object.entries(initial));
  const check = (op: string) => {
    if (failing.has(op)) throw new Error(`store ${op} failed`);
  };
  const file: DesktopStore = {
    get: async (key) => (check("get"), entries.get(key)),
    set: async (key, value) => void (check("set"), entries.set(key, value)),
    delete: async (key) => void (check("delete"), entries.delete(key)),
    save: async () => check("save"),
  };
  return { file, entries };
}

function fakeKeychain(failing: Set<string> = new Set()) {
  const state: { pair: { accessToken: string; refreshToken: string } | null; calls: string[] } = { pair: null, calls: [] };
  const host: HostCall = async (cmd, args) => {
    state.calls.push(cmd);
    if (failing.has(cmd)) throw new Error(`${cmd} failed`);
    if (cmd === "store_auth_tokens") state.pair = args as typeof state.pair;
    if (cmd === "clear_auth_tokens") state.pair = null;
    return cmd === "load_auth_tokens" ? state.pair : null;
  };
  return { host, state };
}

describe("desktop back end", () => {
  it("moves a pair left in auth.json into the keychain; a lone token is dropped, not moved", async () => {
    const { file, entries } = fakeFile({ accessToken: "a", refreshToken: "r", accessTokenExpiresAt: FUTURE, refreshTokenExpiresAt: FUTURE });
    const keychain = fakeKeychain();
    keychain.state.pair = { accessToken: "stale", refreshToken: "stale" };
    await expect(createDesktopTokenBackend(file, keychain.host).loadTokens()).resolves.toEqual(SET);
    expect([...entries.keys()]).toEqual(["accessTokenExpiresAt", "refreshTokenExpiresAt"]);

    const lone = fakeFile({ refreshToken: "r" });
    const other = fakeKeychain();
    await expect(createDesktopTokenBackend(lone.file, other.host).loadTokens()).resolves.toBeNull();
    expect(other.state.calls).not.toContain("store_auth_tokens");
    expect([...lone.entries.keys()]).toEqual([]);
  });

  it("leaves the file as it was when the keychain refuses the move", async () => {
    const { file, entries } = fakeFile({ accessToken: "a", refreshToken: "r" });
    const keychain = fakeKeychain(new Set(["store_auth_tokens"]));
    await expect(createDesktopTokenBackend(file, keychain.host).loadTokens()).rejects.toThrow("store_auth_tokens failed");
    expect([...entries.keys()]).toEqual(["accessToken", "refreshToken"]);
  });

  it.each([
    ["the keychain", new Set(["clear_auth_tokens"]), new Set<string>(), "clear_auth_tokens failed", []],
    ["the store file", new Set<string>(), new Set(["delete"]), "store delete failed", null],
  ])("clearing when %s fails still clears the other half and raises the first error", async (_name, hostFailures, fileFailures, message, keysLeft) => {
    const { file, entries } = fakeFile({ user: "{}", accessTokenExpiresAt: FUTURE, refreshTokenExpiresAt: FUTURE }, fileFailures);
    const keychain = fakeKeychain(hostFailures);
    keychain.state.pair = { accessToken: "a", refreshToken: "r" };
    await expect(createDesktopTokenBackend(file, keychain.host).clear()).rejects.toThrow(message);
    expect(keychain.state.calls).toContain("clear_auth_tokens");
    if (keysLeft) expect([...entries.keys()]).toEqual(keysLeft);
    else expect(keychain.state.pair).toBeNull();
  });
});

describe("browser back end", () => {
  beforeEach(() => {
    localStorage.clear();
    sessionStorage.clear();
  });

  const store = (storage: Storage, values: Record<string, string>) => Object.entries(values).forEach(([key, value]) => storage.setItem(key, value));

  it("prefers localStorage when both hold a set, and reads an incomplete set as nothing", async () => {
    store(localStorage, SET);
    store(sessionStorage, { ...SET, accessToken: "session" });
    const backend = createBrowserTokenBackend({ local: localStorage, session: sessionStorage, navigationType: () => "navigate" });
    expect(await backend.loadTokens()).toEqual(SET);
    localStorage.setItem("refreshTokenExpiresAt", "");
    expect(await backend.loadTokens()).toBeNull();
  });

  it.each([
    ["a reload drops a session-only sign-in", "reload", false, null],
    ["a navigation keeps it", "navigate", false, "a"],
    ["a reload keeps a remembered one", "reload", true, "a"],
  ])("%s", async (_name, navigation, remembered, expected) => {
    store(remembered ? localStorage : sessionStorage, SET);
    const backend = createBrowserTokenBackend({ local: localStorage, session: sessionStorage, navigationType: () => navigation });
    expect((await backend.loadTokens())?.accessToken ?? null).toBe(expected);
  });
});

describe("the storage of this window", () => {
  beforeEach(() => {
    setTokenBackend(null);
    localStorage.clear();
    sessionStorage.clear();
  });

  it("advances authGeneration once per clearing, before the removal", async () => {
    const before = getAuthGeneration();
    let seenDuringClear = -1;
    setTokenBackend({ ...createBrowserTokenBackend(), clear: async () => void (seenDuringClear = getAuthGeneration()) });
    await clearStoredSignIn();
    await clearStoredSignIn();
    expect(getAuthGeneration()).toBe(before + 2);
    expect(seenDuringClear).toBe(before + 2);
  });

  it.each([
    ["not JSON", "{nope", "JSON"],
    ["not a user", '{"email":"x"}', "not a user record"],
  ])("a stored user that is %s fails to load", async (_name, text, message) => {
    localStorage.setItem("user", text);
    await expect(loadUser()).rejects.toThrow(message);
  });

  it("names a stored user without a name by the e-mail", async () => {
    localStorage.setItem("user", '{"id":"u1","email":"u@x","role":"student"}');
    expect(await loadUser()).toMatchObject({ id: "u1", name: { firstName: null, lastName: null, fullName: "u@x" }, meta: {} });
  });

  it("tells the refresh token's time left", async () => {
    expect(await refreshTokenTimeLeft()).toBeNull();
    await saveTokens({ ...SET, refreshTokenExpiresAt: "2030-01-01T00:00:10.000Z" }, true);
    expect(await refreshTokenTimeLeft(Date.parse("2030-01-01T00:00:00.000Z"))).toBe(10_000);
  });
});

it.each([
  ["equal to now", "2030-01-01T00:00:00.000Z", true],
  ["one millisecond later", "2030-01-01T00:00:00.001Z", false],
  ["unparseable", "soon", true],
])("isExpired of a time %s is %s", (_name, time, expected) => {
  expect(isExpired(time, Date.parse("2030-01-01T00:00:00.000Z"))).toBe(expected);
});
