// The signed-in user's record. User answers are not validated.

export interface UserName {
  firstName: string | null;
  lastName: string | null;
  fullName: string;
}

export interface SummaryNotesService {
  enabled?: number;
  /** The organisation's professional-notes turnaround in hours. */
  turnaround_time?: number;
  enabled_specific?: number;
  permission_anytime?: number;
  periods?: unknown[];
}

export interface KorrinthAdmin {
  userId: string;
  user_type: string;
  /** The organisation's record as the server sends it; the interface reads none of it. */
  organization?: unknown;
  services?: { summary_notes?: SummaryNotesService };
}

export interface UserMeta {
  pellisor?: { createdAt: string; updatedAt: string; isDeleted: boolean };
  korrinthAccount?: { createdAt: string; updatedAt: string; deletedAt: string | null };
  vt?: { createdAt: string; updatedAt: string };
  /** Present (non-null) for users managed by an organisation. */
  korrinthAdmin?: KorrinthAdmin | null;
}

/** Country codes of the sign-up form and the profile (see reference-tables.ts). */
export type CountryCode = "CA" | "GB" | "US" | "OTHER";

export interface UserRecord {
  id: string;
  email: string;
  name: UserName;
  /** The account's free-text role name (app/auth/roles.ts reads it). */
  role: string;
  meta: UserMeta;
  deleted: boolean;
  location: string;
}

/** A user with a non-null `korrinthAdmin` is an organisation user. */
export function isOrganisationUser(user: UserRecord | null | undefined): boolean {
  return user?.meta?.korrinthAdmin !== undefined && user?.meta?.korrinthAdmin !== null;
}

/**
 * True when `meta.korrinthAdmin.user_type`, trimmed and compared without regard to case, is
 * "instructor"; false when any link of that chain is missing.
 */
export function isInstructor(user: UserRecord | null | undefined): boolean {
  const userType: unknown = user?.meta?.korrinthAdmin?.user_type;
  return typeof userType === "string" && userType.trim().toLowerCase() === "instructor";
}
