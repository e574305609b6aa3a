// One save of an access dialog: the additions in one grant request, then the removals at once.
import { ApiError } from "../../app/api/api-error.ts";
import { isGrantSuccess } from "../folders/access-records.ts";
import type { GrantFunction, RevokeFunction } from "./access-functions.ts";

export type FailureKind = "server" | "validation";

export interface SaveResult {
  failures: { userId: string; kind: FailureKind }[];
}

/**
 * Grants first (only when there is something to add: an empty grant is refused by the server),
 * then every revoke concurrently. "error" is a server failure, any other unsuccessful result a
 * validation failure; a revoke answered 404 is already done. A grant request that throws reaches
 * the caller and no revoke is tried.
 */
export async function saveAccess({ folderId, additions, removals, grant, revoke }: { folderId: string; additions: readonly string[]; removals: readonly string[]; grant: GrantFunction; revoke: RevokeFunction }): Promise<SaveResult> {
  const failures: SaveResult["failures"] = [];
  if (additions.length > 0) {
    const answer = await grant(folderId, additions.map((userId) => ({ userId })));
    const results = new Map(answer.results.map((row) => [row.userId, row.result]));
    for (const userId of additions) {
      const result = results.get(userId) ?? "unknown";
      if (!isGrantSuccess(result)) failures.push({ userId, kind: result === "error" ? "server" : "validation" });
    }
  }
  const revoked = await Promise.allSettled(removals.map((userId) => revoke(folderId, userId)));
  revoked.forEach((outcome, index) => {
    if (outcome.status === "rejected" && !(outcome.reason instanceof ApiError && outcome.reason.status === 404)) failures.push({ userId: removals[index]!, kind: "server" });
  });
  return { failures };
}

/** Which toast a save with failures shows. */
export function failureText(failures: SaveResult["failures"]): "server" | "validation" | "generic" {
  if (failures.every((failure) => failure.kind === "server")) return "server";
  if (failures.every((failure) => failure.kind === "validation")) return "validation";
  return "generic";
}
