// Role helpers: the one place that decides whether a role is a note-taker role.
import type { UserRecord } from "../records/user.ts";

export { isInstructor } from "../records/user.ts";

/** The normalised note-taker role texts, in this order. */
export const NOTE_TAKER_ROLES: readonly string[] = ["worker", "serviceprovider", "notetaker"];

/** Lower case, keeping only the letters a-z and the digits 0-9 (absent counts as empty). */
export function normaliseRole(role: string | null | undefined): string {
  return (typeof role === "string" ? role : "").toLowerCase().replace(/[^a-z0-9]/g, "");
}

export function isNoteTakerRole(role: string | null | undefined): boolean {
  return NOTE_TAKER_ROLES.includes(normaliseRole(role));
}

export function isNoteTaker(user: Pick<UserRecord, "role"> | null | undefined): boolean {
  return user ? isNoteTakerRole(user.role) : false;
}
