// Where the signed-in user's tokens and record live between runs, and `authGeneration`, the
// counter every asynchronous sign-in step compares before it stores anything.
//   desktop: user and expiry times in the store file auth.json, the two tokens in the keychain
//   browser: all five values in localStorage ("remember me") or sessionStorage
import { isDesktopShell } from "../desktop/shell-flags.ts";
import type { TokenSet } from "../records/tokens.ts";
import type { UserRecord } from "../records/user.ts";
import { isExpired, setTokenSource } from "../api/token-source.ts";
import { call, Store, valueOrThrow, type ArgsOf } from "../desktop/index.ts";
import { normaliseUser } from "./user-record.ts";

export const SIGN_IN_KEYS = ["accessToken", "accessTokenExpiresAt", "refreshToken", "refreshTokenExpiresAt", "user"] as const;
export const AUTH_STORE_FILE = "auth.json";

export interface TokenBackend {
  saveTokens(tokens: TokenSet, remember: boolean): Promise<void>;
  loadTokens(): Promise<TokenSet | null>;
  saveUser(user: UserRecord, remember: boolean): Promise<void>;
  loadUserText(): Promise<string | null>;
  clear(): Promise<void>;
  /** Whether a renewal should keep the tokens in persistent storage. */
  remembered(): boolean;
}

const nonEmpty = (value: unknown): value is string => typeof value === "string" && value !== "";

/** The four token texts when all are present and non-empty; otherwise nothing. */
function completeTokenSet(values: Record<string, unknown>): TokenSet | null {
  const { accessToken, accessTokenExpiresAt, refreshToken, refreshTokenExpiresAt } = values;
  if (!nonEmpty(accessToken) || !nonEmpty(accessTokenExpiresAt) || !nonEmpty(refreshToken) || !nonEmpty(refreshTokenExpiresAt)) return null;
  return { accessToken, accessTokenExpiresAt, refreshToken, refreshTokenExpiresAt };
}

// ---- desktop -------------------------------------------------------------------------------

/** The part of the key-value store file the desktop back end uses. */
export interface DesktopStore {
  get(key: string): Promise<unknown>;
  set(key: string, value: unknown): Promise<void>;
  delete(key: string): Promise<unknown>;
  save(): Promise<void>;
}

type KeychainCommand = "store_auth_tokens" | "load_auth_tokens" | "clear_auth_tokens";
/** The keychain commands, raising the host's refusal. */
export type HostCall = (cmd: KeychainCommand, args?: ArgsOf<"store_auth_tokens">) => Promise<unknown>;

const invokeHost: HostCall = async (cmd, args) =>
  valueOrThrow(await (cmd === "store_auth_tokens" && args ? call(cmd, args) : call(cmd as Exclude<KeychainCommand, "store_auth_tokens">)));

export function createDesktopTokenBackend(
  file: DesktopStore = Store.at(AUTH_STORE_FILE, { autoSave: true, defaults: {} }),
  host: HostCall = invokeHost,
): TokenBackend {
  // Builds older than this one kept the two tokens in auth.json; move them into the keychain.
  async function moveTokensOutOfFile(): Promise<void> {
    const accessToken = await file.get("accessToken");
    const refreshToken = await file.get("refreshToken");
    if (accessToken === undefined && refreshToken === undefined) return;
    if (nonEmpty(accessToken) && nonEmpty(refreshToken)) await host("store_auth_tokens", { accessToken, refreshToken });
    await file.delete("accessToken");
    await file.delete("refreshToken");
    await file.save();
  }

  async function loadKeychainPair(): Promise<{ accessToken: unknown; refreshToken: unknown } | null> {
    const pair = await host("load_auth_tokens");
    if (pair === null || typeof pair !== "object") return null;
    const { accessToken, refreshToken } = pair as Record<string, unknown>;
    return { accessToken, refreshToken };
  }

  return {
    async saveTokens(tokens) {
      await host("store_auth_tokens", { accessToken: tokens.accessToken, refreshToken: tokens.refreshToken });
      await file.set("accessTokenExpiresAt", tokens.accessTokenExpiresAt);
      await file.set("refreshTokenExpiresAt", tokens.refreshTokenExpiresAt);
      await file.save();
    },
    async loadTokens() {
      await moveTokensOutOfFile();
      const pair = await loadKeychainPair();
      if (!pair) return null;
      return completeTokenSet({
        ...pair,
        accessTokenExpiresAt: await file.get("accessTokenExpiresAt"),
        refreshTokenExpiresAt: await file.get("refreshTokenExpiresAt"),
      });
    },
    async saveUser(user) {
      await file.set("user", JSON.stringify(user));
      await file.save();
    },
    async loadUserText() {
      const text = await file.get("user");
      return typeof text === "string" ? text : null;
    },
    // Both halves are attempted even when one fails: a keychain failure must not leave the
    // sign-in in auth.json to come back at the next launch. The first failure is raised.
    async clear() {
      let firstError: unknown = null;
      const attempt = async (step: () => Promise<unknown>) => {
        try {
          await step();
        } catch (error) {
          firstError ??= error;
        }
      };
      await attempt(() => host("clear_auth_tokens"));
      for (const key of SIGN_IN_KEYS) await attempt(() => file.delete(key));
      await attempt(() => file.save());
      if (firstError !== null) throw firstError;
    },
    remembered: () => true,
  };
}

// ---- browser -------------------------------------------------------------------------------

export interface BrowserStorages {
  local: Storage;
  session: Storage;
  /** The navigation timing entry's type ("navigate", "reload", ...). */
  navigationType(): string | undefined;
}

function pageNavigationType(): string | undefined {
  const entry = globalThis.performance?.getEntriesByType?.("navigation")[0] as PerformanceNavigationTiming | undefined;
  return entry?.type;
}

export function createBrowserTokenBackend(
  storages: BrowserStorages = { local: globalThis.localStorage, session: globalThis.sessionStorage, navigationType: pageNavigationType },
): TokenBackend {
  const { local, session } = storages;
  let swept = false;

  // A sign-in without "remember me" lasts while the tab navigates, not across a reload.
  function sweepAfterReload(): void {
    if (swept) return;
    swept = true;
    if (storages.navigationType() !== "reload") return;
    if (local.getItem("accessToken") === null && session.getItem("accessToken") !== null) {
      for (const key of SIGN_IN_KEYS) session.removeItem(key);
    }
  }
  const chosen = (remember: boolean) => (remember ? local : session);
  const preferred = (key: string) => (local.getItem(key) !== null ? local : session);

  return {
    async saveTokens(tokens, remember) {
      const storage = chosen(remember);
      storage.setItem("accessToken", tokens.accessToken);
      storage.setItem("accessTokenExpiresAt", tokens.accessTokenExpiresAt);
      storage.setItem("refreshToken", tokens.refreshToken);
      storage.setItem("refreshTokenExpiresAt", tokens.refreshTokenExpiresAt);
    },
    async loadTokens() {
      sweepAfterReload();
      const storage = preferred("accessToken");
      return completeTokenSet(Object.fromEntries(SIGN_IN_KEYS.map((key) => [key, storage.getItem(key)])));
    },
    async saveUser(user, remember) {
      chosen(remember).setItem("user", JSON.stringify(user));
    },
    async loadUserText() {
      sweepAfterReload();
      return preferred("user").getItem("user");
    },
    async clear() {
      for (const key of SIGN_IN_KEYS) {
        local.removeItem(key);
        session.removeItem(key);
      }
    },
    remembered: () => local.getItem("accessToken") !== null,
  };
}

// ---- the storage of this window ------------------------------------------------------------

let backend: TokenBackend | null = null;
let authGeneration = 0;

function current(): TokenBackend {
  backend ??= isDesktopShell ? createDesktopTokenBackend() : createBrowserTokenBackend();
  return backend;
}

/** Replaces the back end (tests); null goes back to the one chosen by the platform. */
export function setTokenBackend(next: TokenBackend | null): void {
  backend = next;
}

export const getAuthGeneration = (): number => authGeneration;

export const saveTokens = (tokens: TokenSet, remember: boolean): Promise<void> => current().saveTokens(tokens, remember);
export const loadTokens = (): Promise<TokenSet | null> => current().loadTokens();
export const saveUser = (user: UserRecord, remember: boolean): Promise<void> => current().saveUser(user, remember);
export const tokensRemembered = (): boolean => current().remembered();

/** The stored user, or nothing; fails when the stored text is no JSON or no user record. */
export async function loadUser(): Promise<UserRecord | null> {
  const text = await current().loadUserText();
  if (text === null) return null;
  const user = normaliseUser(JSON.parse(text));
  if (!user) throw new Error("The stored user is not a user record");
  return user;
}

/** Advances `authGeneration` first, so that answers completing during the removal store nothing. */
export async function clearStoredSignIn(): Promise<void> {
  authGeneration += 1;
  await current().clear();
}

export { isExpired };

// The API client reads and renews the tokens through this storage.
setTokenSource({ loadTokens, saveTokens, tokensRemembered, getAuthGeneration, clearStoredSignIn });

/** Milliseconds until the stored refresh token expires (negative when past), or nothing. */
export async function refreshTokenTimeLeft(now: number = Date.now()): Promise<number | null> {
  const tokens = await loadTokens();
  if (!tokens) return null;
  const at = Date.parse(tokens.refreshTokenExpiresAt);
  return Number.isNaN(at) ? null : at - now;
}
