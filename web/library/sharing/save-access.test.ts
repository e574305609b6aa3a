import { describe, expect, it, vi } from "vitest";
import { ApiError } from "../../app/api/api-error.ts";
import type { GrantOutcome } from "../folders/access-records.ts";
import { failureText, saveAccess } from "./save-access.ts";

const granting = (results: Record<string, GrantOutcome>) => vi.fn(async () => ({ results: Object.entries(results).map(([userId, result]) => ({ userId, result })) }));

describe("saveAccess", () => {
  it.each([
    { name: "all granted", results: { a: "granted", b: "regranted", c: "already_shared" }, failures: [], text: null },
    { name: "server errors only", results: { a: "error", b: "granted" }, failures: [["a", "server"]], text: "server" },
    { name: "validation only", results: { a: "not_found", b: "org_mismatch", c: "unknown" }, failures: [["a", "validation"], ["b", "validation"], ["c", "validation"]], text: "validation" },
    { name: "mixed", results: { a: "granted", b: "not_eligible", c: "error" }, failures: [["b", "validation"], ["c", "server"]], text: "generic" },
  ] as { name: string; results: Record<string, GrantOutcome>; failures: [string, string][]; text: string | null }[])("classifies grant outcomes: $name", async ({ results, failures, text }) => {
    const grant = granting(results);
    const saved = await saveAccess({ folderId: "f", additions: Object.keys(results), removals: [], grant, revoke: vi.fn() });
    expect(saved.failures.map((failure) => [failure.userId, failure.kind])).toEqual(failures);
    if (text) expect(failureText(saved.failures)).toBe(text);
  });

  it("sends no grant for removals alone; a revoke answered 404 is done, any other failure is a server failure", async () => {
    const grant = granting({});
    const revoke = vi.fn(async (_folder: string, userId: string) => {
      if (userId === "gone") throw new ApiError(404, null);
      if (userId === "down") throw new ApiError(500, null);
    });
    const saved = await saveAccess({ folderId: "f", additions: [], removals: ["ok", "gone", "down"], grant, revoke });
    expect(grant).not.toHaveBeenCalled();
    expect(revoke.mock.calls.map(([, userId]) => userId)).toEqual(["ok", "gone", "down"]);
    expect(saved.failures).toEqual([{ userId: "down", kind: "server" }]);
  });

  it("tries no revoke when the grant request itself fails", async () => {
    const revoke = vi.fn();
    const grant = vi.fn(async () => Promise.reject(new ApiError(422, null)));
    await expect(saveAccess({ folderId: "f", additions: ["a"], removals: ["b"], grant, revoke })).rejects.toMatchObject({ status: 422 });
    expect(revoke).not.toHaveBeenCalled();
  });
});
