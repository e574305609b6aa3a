// Token sets and the answers that carry them.
import { z } from "zod";
import { envelopeSchema, type ApiEnvelope } from "./envelope.ts";
import type { UserRecord } from "./user.ts";

export interface TokenSet {
  accessToken: string;
  /** ISO 8601 time after which the access token is expired. */
  accessTokenExpiresAt: string;
  refreshToken: string;
  refreshTokenExpiresAt: string;
  /** Present in sign-in answers, absent from the refresh answer. */
  tokenType?: "bearer";
}

/** The four token texts of a refresh answer, none empty; other fields are dropped. */
export const refreshedTokensSchema = z.object({
  accessToken: z.string().min(1),
  accessTokenExpiresAt: z.string().min(1),
  refreshToken: z.string().min(1),
  refreshTokenExpiresAt: z.string().min(1),
});

export type RefreshedTokens = z.infer<typeof refreshedTokensSchema>;

/** The validated answer of POST /auth/refresh. */
export const refreshAnswerSchema = envelopeSchema(refreshedTokensSchema);
export type RefreshAnswer = z.infer<typeof refreshAnswerSchema>;

/** Sign-in answers (password and magic link): the token set plus `self`. Not validated. */
export type SignInAnswer = ApiEnvelope<TokenSet & { self: UserRecord }>;

/** The sign-up answer: the user record plus `auth`. Not validated. */
export type SignUpAnswer = ApiEnvelope<UserRecord & { auth: TokenSet }>;
