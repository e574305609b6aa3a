// Where the client finds the signed-in user's tokens. The sign-in code hands its token storage
// over when it loads (auth/token-storage.ts), so the client never imports it; until then there
// are no tokens and nothing to clear.
import type { TokenSet } from "../records/tokens.ts";

export interface TokenSource {
  loadTokens(): Promise<TokenSet | null>;
  saveTokens(tokens: TokenSet, remember: boolean): Promise<void>;
  /** Whether a renewal should keep the tokens in persistent storage. */
  tokensRemembered(): boolean;
  /** The counter that moves with every sign-out; answers begun under another value store nothing. */
  getAuthGeneration(): number;
  clearStoredSignIn(): Promise<void>;
}

const noTokens: TokenSource = {
  loadTokens: async () => null,
  saveTokens: async () => {},
  tokensRemembered: () => false,
  getAuthGeneration: () => 0,
  clearStoredSignIn: async () => {},
};

let source: TokenSource = noTokens;

export function setTokenSource(next: TokenSource): void {
  source = next;
}

export const loadTokens = (): Promise<TokenSet | null> => source.loadTokens();
export const saveTokens = (tokens: TokenSet, remember: boolean): Promise<void> => source.saveTokens(tokens, remember);
export const tokensRemembered = (): boolean => source.tokensRemembered();
export const getAuthGeneration = (): number => source.getAuthGeneration();
export const clearStoredSignIn = (): Promise<void> => source.clearStoredSignIn();

/** True when the ISO 8601 time is at or before now; a time that does not parse counts as expired. */
export function isExpired(time: string, now: number = Date.now()): boolean {
  const at = Date.parse(time);
  return Number.isNaN(at) || at <= now;
}
