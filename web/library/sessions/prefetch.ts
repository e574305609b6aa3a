// The session details the sessions page warms up: the first five sessions of the page shown.
import { prefetchSessions } from "../../session/data/session-prefetch.ts";

export const PREFETCH_COUNT = 5;

export function prefetchShownSessions(remoteIds: readonly string[]): void {
  prefetchSessions(remoteIds.slice(0, PREFETCH_COUNT));
}
