// The fake service's in-memory data: accounts, sessions, issued tokens, the clock, and a slot
// per feature for the data that only that feature's routes use.
import { randomBytes } from "node:crypto";
import type { FakeAccount, IssuedTokens, ServerSession, ServerUser } from "./records.ts";

export interface TokenLifetimes {
  accessTtlMs?: number;
  refreshTtlMs?: number;
}

interface TokenGrant {
  userId: string;
  expiresAt: number;
}

export const DEFAULT_ACCESS_TTL_MS = 60 * 60 * 1000;
export const DEFAULT_REFRESH_TTL_MS = 30 * 24 * 60 * 60 * 1000;

function b64url(text: string): string {
  return Buffer.from(text).toString("base64url");
}

export class FakeState {
  accounts: FakeAccount[] = [];
  sessions: ServerSession[] = [];
  readonly accessTokens = new Map<string, TokenGrant>();
  readonly refreshTokens = new Map<string, TokenGrant>();
  private fixedNow: number | null = null;
  private readonly features = new Map<string, unknown>();
  private idCounter = 1000;

  /** The service's clock: real time unless a test fixed it. */
  now(): number {
    return this.fixedNow ?? Date.now();
  }

  nowIso(): string {
    return new Date(this.now()).toISOString();
  }

  setNow(time: number | string | null): void {
    this.fixedNow = time === null ? null : typeof time === "number" ? time : Date.parse(time);
  }

  /** Ids that are unique within one service run ("session-17"). */
  nextId(prefix: string): string {
    this.idCounter += 1;
    return `${prefix}-${this.idCounter}`;
  }

  /** Data of one feature, created on first use and dropped by reset(). */
  feature<T>(name: string, create: () => T): T {
    if (!this.features.has(name)) this.features.set(name, create());
    return this.features.get(name) as T;
  }

  clear(): void {
    this.accounts = [];
    this.sessions = [];
    this.accessTokens.clear();
    this.refreshTokens.clear();
    this.features.clear();
    this.fixedNow = null;
    this.idCounter = 1000;
  }

  findAccountByEmail(email: string): FakeAccount | undefined {
    const wanted = email.trim().toLowerCase();
    return this.accounts.find((account) => account.user.email.toLowerCase() === wanted);
  }

  findUser(userId: string): ServerUser | undefined {
    return this.accounts.find((account) => account.user.id === userId)?.user;
  }

  /** A new token pair for the user; both tokens are JWT-shaped (three dot-joined parts). */
  issueTokens(userId: string, lifetimes: TokenLifetimes = {}): IssuedTokens {
    const now = this.now();
    const accessExpires = now + (lifetimes.accessTtlMs ?? DEFAULT_ACCESS_TTL_MS);
    const refreshExpires = now + (lifetimes.refreshTtlMs ?? DEFAULT_REFRESH_TTL_MS);
    const make = (kind: string) =>
      [b64url(JSON.stringify({ alg: "none", typ: "JWT" })), b64url(JSON.stringify({ sub: userId, kind })), randomBytes(18).toString("base64url")].join(".");
    const accessToken = make("access");
    const refreshToken = make("refresh");
    this.accessTokens.set(accessToken, { userId, expiresAt: accessExpires });
    this.refreshTokens.set(refreshToken, { userId, expiresAt: refreshExpires });
    return {
      accessToken,
      accessTokenExpiresAt: new Date(accessExpires).toISOString(),
      refreshToken,
      refreshTokenExpiresAt: new Date(refreshExpires).toISOString(),
      tokenType: "bearer",
    };
  }

  /** The user of a live access token, or undefined. */
  userForAccessToken(token: string): ServerUser | undefined {
    const grant = this.accessTokens.get(token);
    if (!grant || grant.expiresAt <= this.now()) return undefined;
    return this.findUser(grant.userId);
  }

  /** The user of a live refresh token, or undefined. */
  userForRefreshToken(token: string): ServerUser | undefined {
    const grant = this.refreshTokens.get(token);
    if (!grant || grant.expiresAt <= this.now()) return undefined;
    return this.findUser(grant.userId);
  }

  revokeTokensOf(userId: string): void {
    for (const table of [this.accessTokens, this.refreshTokens]) {
      for (const [token, grant] of table) if (grant.userId === userId) table.delete(token);
    }
  }

  sessionsOf(userId: string): ServerSession[] {
    return this.sessions.filter((session) => session.userId === userId);
  }
}
