// Sign-in, sign-up, magic links, token renewal, password and location changes, revocation.
// Magic-link keys are kept in the feature's state (`magicLinkKeyFor` hands them to tests).
import { randomBytes } from "node:crypto";
import { HttpError, ok } from "../http-types.ts";
import type { Feature } from "../feature.ts";
import type { ServerUser } from "../records.ts";
import type { FakeState } from "../state.ts";

interface AuthData {
  /** Magic-link key → user id. */
  magicLinks: Map<string, string>;
  forgotPasswordEmails: string[];
  /** Calls of POST /auth/refresh, answered or not. */
  refreshCalls: number;
}

const authData = (state: FakeState) =>
  state.feature<AuthData>("auth", () => ({ magicLinks: new Map(), forgotPasswordEmails: [], refreshCalls: 0 }));

/** The newest magic-link key made for the address, or undefined. */
export function magicLinkKeyFor(state: FakeState, email: string): string | undefined {
  const user = state.findAccountByEmail(email)?.user;
  if (!user) return undefined;
  return [...authData(state).magicLinks].filter(([, userId]) => userId === user.id).at(-1)?.[0];
}

export const refreshCallCount = (state: FakeState): number => authData(state).refreshCalls;

const COUNTRY_CODES = ["CA", "GB", "US", "OTHER"];

function field(body: unknown, name: string): string {
  const value = typeof body === "object" && body !== null ? (body as Record<string, unknown>)[name] : undefined;
  if (typeof value !== "string" || value === "") throw new HttpError(400, `${name} is required`);
  return value;
}

function signedIn(state: FakeState, user: ServerUser) {
  return ok({ ...state.issueTokens(user.id), self: user });
}

export const authFeature: Feature = {
  name: "auth",
  routes(table, service) {
    const { state } = service;

    table.post("/auth/login", (request) => {
      const email = field(request.body, "email");
      const password = field(request.body, "password");
      const account = state.findAccountByEmail(email);
      if (!account || account.password !== password) throw new HttpError(401, "Invalid email or password");
      return signedIn(state, account.user);
    });

    table.post("/users", (request) => {
      const email = field(request.body, "email");
      const password = field(request.body, "password");
      const firstName = field(request.body, "firstName");
      const lastName = field(request.body, "lastName");
      const location = field(request.body, "location");
      if (state.findAccountByEmail(email)) throw new HttpError(409, "An account with this email already exists");
      const now = state.nowIso();
      const user: ServerUser = {
        id: state.nextId("user"),
        email,
        name: { firstName, lastName, fullName: `${firstName} ${lastName}` },
        role: "student",
        meta: { vt: { createdAt: now, updatedAt: now } },
        deleted: false,
        location,
      };
      state.accounts.push({ user, password });
      return ok({ ...user, auth: state.issueTokens(user.id) }, undefined, 201);
    });

    table.post("/auth/generate-magic-link", (request) => {
      const account = state.findAccountByEmail(field(request.body, "email"));
      // Unknown addresses are answered the same, so the answer tells nobody who has an account.
      if (account) authData(state).magicLinks.set(randomBytes(24).toString("base64url"), account.user.id);
      return ok(null);
    });

    table.post("/auth/login-with-magic-link", (request) => {
      const key = field(request.body, "magic_link_key");
      const links = authData(state).magicLinks;
      const user = state.findUser(links.get(key) ?? "");
      if (!user) throw new HttpError(401, "Invalid or expired magic link");
      links.delete(key);
      return signedIn(state, user);
    });

    table.post("/auth/send-forgot-password-email", (request) => {
      authData(state).forgotPasswordEmails.push(field(request.body, "email"));
      return ok(null);
    });

    // Rotates the pair: the refresh token is single-use.
    table.post("/auth/refresh", (request) => {
      authData(state).refreshCalls += 1;
      const refreshToken = field(request.body, "refreshToken");
      const user = state.userForRefreshToken(refreshToken);
      if (!user) throw new HttpError(401, "Invalid refresh token");
      state.refreshTokens.delete(refreshToken);
      const { tokenType: _tokenType, ...tokens } = state.issueTokens(user.id);
      void _tokenType;
      return ok(tokens);
    });

    table.put("/self/password", (request) => {
      const user = service.requireUser(request);
      const account = state.accounts.find((candidate) => candidate.user.id === user.id)!;
      if (account.password !== field(request.body, "currentPassword")) throw new HttpError(403, "Your current password is incorrect");
      account.password = field(request.body, "newPassword");
      return ok(null);
    });

    table.put("/self", (request) => {
      const user = service.requireUser(request);
      const location = field(request.body, "location");
      if (!COUNTRY_CODES.includes(location)) throw new HttpError(400, `location must be one of ${COUNTRY_CODES.join(", ")}`);
      user.location = location;
      return ok(user);
    });

    table.put("/users/:id/revoke-auth-tokens", (request) => {
      const user = service.requireUser(request);
      if (user.id !== request.params.id) throw new HttpError(403, "Cannot revoke another user's tokens");
      state.revokeTokensOf(user.id);
      return ok(null);
    });
  },
};
