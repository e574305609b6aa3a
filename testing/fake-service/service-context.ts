// What a feature's routes get besides the request: the data and the sign-in check.
import { HttpError, type ApiRequest } from "./http-types.ts";
import type { ServerUser } from "./records.ts";
import type { FakeState } from "./state.ts";
import type { PartStore } from "./part-store.ts";
import type { StorageOrigin } from "./storage-origin.ts";

export interface ServiceContext {
  readonly state: FakeState;
  /** The file storage that presigned URLs point at. */
  readonly storage: StorageOrigin;
  /** The multipart part store that signed part URLs point at. */
  readonly parts: PartStore;
  /** The user of the request's bearer token; throws 401 when it is missing, unknown or expired. */
  requireUser(request: ApiRequest): ServerUser;
  /** The bearer token of the request, or null. */
  bearerToken(request: ApiRequest): string | null;
}

export function createServiceContext(state: FakeState, storage: StorageOrigin, parts: PartStore): ServiceContext {
  function bearerToken(request: ApiRequest): string | null {
    const header = request.headers.authorization;
    if (typeof header !== "string" || !header.startsWith("Bearer ")) return null;
    return header.slice("Bearer ".length).trim() || null;
  }
  function requireUser(request: ApiRequest): ServerUser {
    const token = bearerToken(request);
    const user = token === null ? undefined : state.userForAccessToken(token);
    if (!user) throw new HttpError(401, "Unauthorized");
    return user;
  }
  return { state, storage, parts, requireUser, bearerToken };
}
