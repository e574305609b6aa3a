// The session details the sessions page warms up: the first five sessions of the page shown.
export const PREFETCH_COUNT = 5;

/**
 * The one place the sessions page asks for session details ahead of time. The details cache
 * that serves the session screen is not part of the interface yet; until it is, the ids are
 * only chosen here.
 */
export function prefetchShownSessions(remoteIds: readonly string[]): readonly string[] {
  return remoteIds.slice(0, PREFETCH_COUNT);
}
