// Small constant tables that several screens share. Texts are catalog keys; the
// English texts are in the catalogs of web/i18n/.
import { SIGN_UP_PASSWORD_RULES } from "./forms.ts";
import type { CountryCode } from "./user.ts";

export interface Country {
  code: CountryCode;
  /** Catalog key of the country's name. */
  nameKey: string;
  /** Whether a flag image is shown (fetched by the lower-case code); Other shows a globe. */
  hasFlag: boolean;
}

export const COUNTRIES: readonly Country[] = [
  { code: "CA", nameKey: "country.ca", hasFlag: true },
  { code: "GB", nameKey: "country.gb", hasFlag: true },
  { code: "US", nameKey: "country.us", hasFlag: true },
  { code: "OTHER", nameKey: "country.other", hasFlag: false },
];

/** The flag image's alternative text, "{{country}} flag". */
export const COUNTRY_FLAG_ALT_KEY = "country.flagAlt";
/** Width in pixels of the flag PNG. */
export const COUNTRY_FLAG_WIDTH = 40;

export interface PasswordRule {
  /** Catalog key of the checklist line. */
  key: string;
  test: (password: string) => boolean;
}

const PASSWORD_RULE_KEYS = [
  "auth.passwordRuleLength",
  "auth.passwordRuleUppercase",
  "auth.passwordRuleLowercase",
  "auth.passwordRuleNumber",
  "auth.passwordRuleSpecial",
] as const;

/** The live checklist of the sign-up form, with the tests of `SignUpForm`. */
export const PASSWORD_RULES: readonly PasswordRule[] = SIGN_UP_PASSWORD_RULES.map((rule, index) => ({
  key: PASSWORD_RULE_KEYS[index] as string,
  test: rule.test,
}));
export const PASSWORD_CHECKLIST_KEYS = {
  intro: "auth.passwordMustInclude",
  met: "auth.requirementMet",
  notMet: "auth.requirementNotMet",
} as const;

export type ProNotesStatus = "none" | "requested" | "in-progress" | "done" | "error";
export type BadgeTone = "warning" | "information" | "success" | "error";

/** Professional-notes status badges; "none" shows no badge. */
export const NOTE_STATUS_BADGES: Readonly<Record<ProNotesStatus, { key: string; tone: BadgeTone } | null>> = {
  none: null,
  requested: { key: "noteStatus.requested", tone: "warning" },
  "in-progress": { key: "noteStatus.inProgress", tone: "information" },
  done: { key: "noteStatus.done", tone: "success" },
  error: { key: "noteStatus.error", tone: "error" },
};

/** The shared collaboration document of a session's AI notes. */
export function aiNotesDocumentName(sessionId: string): string {
  return `${sessionId}.aiNotes`;
}
