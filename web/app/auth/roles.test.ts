import { describe, expect, it } from "vitest";
import type { UserRecord } from "../records/user.ts";
import { isInstructor, isNoteTaker, isNoteTakerRole, normaliseRole, NOTE_TAKER_ROLES } from "./roles.ts";

describe("note-taker roles", () => {
  it("lists the three normalised roles in order", () => {
    expect(NOTE_TAKER_ROLES).toEqual(["worker", "serviceprovider", "notetaker"]);
  });

  it.each(["Service Provider", "service_provider", "Note-Taker", " WORKER ", "notetaker", "SERVICE-PROVIDER", "note taker"])(
    "%o is a note-taker role",
    (role) => {
      expect(isNoteTakerRole(role)).toBe(true);
    },
  );

  it.each(["notetaker1", "", null, undefined, "student", "workers", "Notetaker 2", "nöte-taker"])("%o is not a note-taker role", (role) => {
    expect(isNoteTakerRole(role)).toBe(false);
  });

  it("normalises to lower-case letters and digits only", () => {
    expect(normaliseRole(" Service_Provider-2 ")).toBe("serviceprovider2");
    expect(normaliseRole("Ärzte")).toBe("rzte");
    expect(normaliseRole(null)).toBe("");
    expect(normaliseRole(42 as unknown as string)).toBe("");
  });

  it("tests a user's role; a missing user is not a note-taker", () => {
    expect(isNoteTaker({ role: "Note-Taker" })).toBe(true);
    expect(isNoteTaker({ role: "student" })).toBe(false);
    expect(isNoteTaker(null)).toBe(false);
    expect(isNoteTaker(undefined)).toBe(false);
  });
});

describe("isInstructor", () => {
  const withType = (user_type?: string) =>
    ({ meta: { korrinthAdmin: user_type === undefined ? { userId: "1" } : { userId: "1", user_type } } }) as unknown as UserRecord;
  it("is true for a trimmed, case-insensitive instructor user type", () => {
    expect(isInstructor(withType(" Instructor "))).toBe(true);
    expect(isInstructor(withType("INSTRUCTOR"))).toBe(true);
  });
  it("is false without korrinthAdmin or user_type", () => {
    expect(isInstructor(withType())).toBe(false);
    expect(isInstructor({ meta: {} } as unknown as UserRecord)).toBe(false);
    expect(isInstructor(null)).toBe(false);
  });
});
