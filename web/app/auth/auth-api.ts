// The authentication calls of the Vantrel HTTP API. Sign-in answers are checked before anything
// is stored: an answer without its tokens or its user id is a failed sign-in, not a half-stored
// one that breaks the next start.
import { z } from "zod";
import { createLogger } from "../core/logger.ts";
import { apiJson } from "../api/client.ts";
import { idSegment } from "../api/id-segment.ts";
import type { SignUpForm } from "../records/forms.ts";
import type { SignInAnswer, SignUpAnswer, TokenSet } from "../records/tokens.ts";
import type { UserRecord } from "../records/user.ts";
import { clearStoredSignIn, getAuthGeneration, saveTokens, saveUser } from "./token-storage.ts";
import { normaliseUser } from "./user-record.ts";

const log = createLogger("AuthApi");

export const REVOKE_TIMEOUT_MS = 10_000;

/** A 2xx sign-in answer that lacks what a sign-in needs; nothing was stored. */
export class SignInAnswerError extends Error {
  override readonly name = "SignInAnswerError";
  constructor() {
    super("The sign-in answer is missing its tokens or its user");
  }
}

const text = z.string().min(1);
const tokenFields = z.object({ accessToken: text, accessTokenExpiresAt: text, refreshToken: text, refreshTokenExpiresAt: text });
const userWithId = z.looseObject({ id: text });
const signInAnswerSchema = z.object({ data: tokenFields.extend({ self: userWithId }) });
const signUpAnswerSchema = z.object({ data: userWithId.extend({ auth: tokenFields }) });

export interface SignedIn {
  tokens: TokenSet;
  user: UserRecord;
}

function checked(tokens: unknown, user: unknown): SignedIn {
  const tokenSet = tokenFields.safeParse(tokens);
  const record = normaliseUser(user);
  if (!tokenSet.success || !record) throw new SignInAnswerError();
  return { tokens: { ...(tokens as TokenSet), ...tokenSet.data }, user: record };
}

function fromSignInAnswer(answer: unknown): SignedIn {
  const parsed = signInAnswerSchema.safeParse(answer);
  if (!parsed.success) throw new SignInAnswerError();
  const { self, ...tokens } = (answer as SignInAnswer).data;
  return checked(tokens, self);
}

function fromSignUpAnswer(answer: unknown): SignedIn {
  const parsed = signUpAnswerSchema.safeParse(answer);
  if (!parsed.success) throw new SignInAnswerError();
  const { auth, ...user } = (answer as SignUpAnswer).data;
  return checked(auth, user);
}

async function store(signedIn: SignedIn, remember: boolean): Promise<void> {
  await saveTokens(signedIn.tokens, remember);
  await saveUser(signedIn.user, remember);
}

const unauthenticatedPost = <T>(path: string, body: unknown) => apiJson<T>(path, { method: "POST", body, authenticated: false });

/** Password sign-in; answers the answer's `data` with the user in shape. */
export async function login(email: string, password: string, remember: boolean): Promise<SignInAnswer["data"]> {
  const answer = await unauthenticatedPost<SignInAnswer>("/auth/login", { email, password });
  const signedIn = fromSignInAnswer(answer);
  await store(signedIn, remember);
  return { ...answer.data, self: signedIn.user };
}

export async function signUp(form: SignUpForm): Promise<SignUpAnswer["data"]> {
  const { firstName, lastName, name, email, password, country } = form;
  const answer = await unauthenticatedPost<SignUpAnswer>("/users", { firstName, lastName, name, email, password, location: country });
  const signedIn = fromSignUpAnswer(answer);
  await store(signedIn, true);
  return { ...answer.data, ...signedIn.user };
}

export async function requestMagicLink(email: string): Promise<void> {
  await unauthenticatedPost("/auth/generate-magic-link", { email });
}

export async function sendForgotPasswordEmail(email: string): Promise<void> {
  await unauthenticatedPost("/auth/send-forgot-password-email", { email });
}

const magicLinkAttempts = new Map<string, { generation: number; attempt: Promise<SignInAnswer["data"]> }>();

/** At most one attempt per key and sign-in generation (a page effect that runs twice, a deep link and the page at once). */
export function loginWithMagicLink(key: string): Promise<SignInAnswer["data"]> {
  const generation = getAuthGeneration();
  const known = magicLinkAttempts.get(key);
  if (known && known.generation === generation) return known.attempt;

  const attempt = (async () => {
    const answer = await unauthenticatedPost<SignInAnswer>("/auth/login-with-magic-link", { magic_link_key: key });
    const signedIn = fromSignInAnswer(answer);
    if (getAuthGeneration() !== generation) {
      log.warn("magic-link login completed after a sign-out; not persisting the session");
      return { ...answer.data, self: signedIn.user };
    }
    await store(signedIn, true);
    return { ...answer.data, self: signedIn.user };
  })();
  const entry = { generation, attempt };
  magicLinkAttempts.set(key, entry);
  attempt.catch(() => {
    if (magicLinkAttempts.get(key) === entry) magicLinkAttempts.delete(key);
  });
  return attempt;
}

export async function changePassword(currentPassword: string, newPassword: string): Promise<void> {
  await apiJson("/self/password", { method: "PUT", body: { currentPassword, newPassword } });
}

export async function updateLocation(location: string): Promise<void> {
  await apiJson("/self", { method: "PUT", body: { location } });
}

/**
 * Tells the server to revoke the tokens (without waiting for it), then clears the local sign-in;
 * answers once the local part is done. The request goes first so that a keychain that cannot be
 * cleared still leaves a refresh token the server no longer honours; a local failure reaches the
 * caller.
 */
export async function revokeSession(userId: string, accessToken: string, refreshToken: string): Promise<void> {
  const abort = new AbortController();
  const timer = setTimeout(() => abort.abort(), REVOKE_TIMEOUT_MS);
  void Promise.resolve()
    .then(() =>
      apiJson(`/users/${idSegment(userId)}/revoke-auth-tokens`, {
        method: "PUT",
        body: { refreshToken },
        headers: { Authorization: `Bearer ${accessToken}` },
        authenticated: false,
        signal: abort.signal,
      }),
    )
    .catch((error: unknown) => log.warn("Revoking the session on the server failed; the user is signed out anyway", error))
    .finally(() => clearTimeout(timer));
  await clearStoredSignIn();
}
