import { beforeEach, describe, expect, it, vi } from "vitest";
import { createDataOwnerCheck, DATA_OWNER_KEY, DATA_OWNER_SALT_KEY } from "./data-owner.ts";

const SALT = "salt-1";
const OWNER_A = "aa68d9cd9fb6463a71f65d3c5a5058115dbc946cd291991327405847ba7a1568"; // SHA-256 of "salt-1:user-a"

/** Runs the check through a sequence of signed-in user ids (null: signed out); answers how often it wiped. */
async function runSequence(sequence: (string | null)[], digest?: null) {
  const clearCache = vi.fn();
  const check = digest === null ? createDataOwnerCheck(clearCache, null) : createDataOwnerCheck(clearCache);
  let wipes = 0;
  for (const userId of sequence) {
    localStorage.setItem("vt-ui", "user data");
    await check.run(userId, false, () => false);
    if (localStorage.getItem("vt-ui") === null) wipes += 1;
  }
  expect(clearCache).toHaveBeenCalledTimes(wipes);
  return wipes;
}

describe("the data-owner check", () => {
  beforeEach(() => {
    localStorage.clear();
    localStorage.setItem(DATA_OWNER_SALT_KEY, SALT);
  });

  it("on a first start with a stored sign-in writes the hashed owner and wipes nothing", async () => {
    expect(await runSequence(["user-a"])).toBe(0);
    expect(localStorage.getItem(DATA_OWNER_KEY)).toBe(OWNER_A);
    expect(OWNER_A).toMatch(/^[0-9a-f]{64}$/);
  });

  it.each([
    ["A, sign-out, B: wipe", ["user-a", null, "user-b"], 1],
    ["A, sign-out, A: none", ["user-a", null, "user-a"], 0],
    ["a first sign-in in this page after a signed-out start: wipe", [null, "user-a"], 1],
    ["A at start, then B directly: wipe", ["user-a", "user-b"], 1],
  ])("%s", async (_name, sequence, wipes) => {
    expect(await runSequence(sequence)).toBe(wipes);
  });

  it("keeps the owner when a different user was stored before and wipes for them", async () => {
    localStorage.setItem(DATA_OWNER_KEY, "0".repeat(64));
    expect(await runSequence(["user-a"])).toBe(1);
    expect(localStorage.getItem(DATA_OWNER_KEY)).toBe(OWNER_A);
  });

  it("without a digest stores the plain form, which a digest later reports as another owner", async () => {
    expect(await runSequence(["user-a"], null)).toBe(0);
    expect(localStorage.getItem(DATA_OWNER_KEY)).toBe("plain:user-a");
    expect(await runSequence(["user-a"])).toBe(1);
  });

  it("makes a salt when none is stored and keeps it", async () => {
    localStorage.removeItem(DATA_OWNER_SALT_KEY);
    await runSequence(["user-a"]);
    const salt = localStorage.getItem(DATA_OWNER_SALT_KEY);
    expect(salt).toMatch(/^[0-9a-f-]{36}$/);
    await runSequence(["user-a"]);
    expect(localStorage.getItem(DATA_OWNER_SALT_KEY)).toBe(salt);
  });

  it("does nothing while the restore runs, nor for a superseded run", async () => {
    const clearCache = vi.fn();
    const check = createDataOwnerCheck(clearCache);
    await check.run("user-a", true, () => false);
    expect(localStorage.getItem(DATA_OWNER_KEY)).toBeNull();
    localStorage.setItem(DATA_OWNER_KEY, "someone else");
    await check.run("user-a", false, () => true);
    expect(clearCache).not.toHaveBeenCalled();
    expect(localStorage.getItem(DATA_OWNER_KEY)).toBe("someone else");
  });

  it("still wipes when a superseded run for a user who follows a sign-out is run again", async () => {
    const clearCache = vi.fn();
    const check = createDataOwnerCheck(clearCache);
    await check.run(null, false, () => false);
    await check.run("user-a", false, () => true);
    await check.run("user-a", false, () => false);
    expect(clearCache).toHaveBeenCalledTimes(1);
  });
});
