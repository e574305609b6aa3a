// Stored and answered user records are not validated as a whole, but the fields every screen
// reads must have their shape: a record without a usable name is shown by its e-mail instead of
// crashing (or showing a blank) on the first screen that shows it.
import type { UserName, UserRecord } from "../records/user.ts";

function isObject(value: unknown): value is Record<string, unknown> {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}

const textOrNull = (value: unknown): string | null => (typeof value === "string" ? value : null);
const textOr = (value: unknown, fallback: string): string => (typeof value === "string" ? value : fallback);

function normaliseName(value: unknown, email: string): UserName {
  const name = isObject(value) ? value : {};
  const firstName = textOrNull(name.firstName);
  const lastName = textOrNull(name.lastName);
  const given = textOr(name.fullName, "").trim();
  const joined = [firstName, lastName].filter((part) => part !== null && part.trim() !== "").join(" ");
  return { firstName, lastName, fullName: given || joined || email };
}

/** The record with its read fields in shape, or null when it is no user (no object, no id). */
export function normaliseUser(value: unknown): UserRecord | null {
  if (!isObject(value) || typeof value.id !== "string" || value.id === "") return null;
  const email = textOr(value.email, "");
  return {
    ...(value as Partial<UserRecord>),
    id: value.id,
    email,
    name: normaliseName(value.name, email),
    role: textOr(value.role, ""),
    meta: isObject(value.meta) ? (value.meta as UserRecord["meta"]) : {},
    deleted: value.deleted === true,
    location: textOr(value.location, ""),
  };
}
