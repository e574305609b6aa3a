// The rule both per-session caches share: one entry per session, the five newest by `cachedAt`.
export const SESSION_CACHE_MAX_ENTRIES = 5;

export interface SessionCacheEntry {
  sessionId: string;
  cachedAt: number;
}

/** The list with the session's entry replaced by `entry`, trimmed to the newest five. */
export function withEntry<T extends SessionCacheEntry>(entries: readonly T[], entry: T): T[] {
  const next = [...entries.filter((item) => item.sessionId !== entry.sessionId), entry];
  if (next.length <= SESSION_CACHE_MAX_ENTRIES) return next;
  return next.sort((a, b) => a.cachedAt - b.cachedAt).slice(next.length - SESSION_CACHE_MAX_ENTRIES);
}

/** The stored entries that pass `check`, one per session (the last wins); the others are dropped. */
export function validEntries<T extends SessionCacheEntry>(stored: unknown, check: (item: unknown) => item is T): T[] {
  if (!Array.isArray(stored)) return [];
  const bySession = new Map<string, T>();
  for (const item of stored) if (check(item)) bySession.set(item.sessionId, item);
  return [...bySession.values()].sort((a, b) => a.cachedAt - b.cachedAt).slice(-SESSION_CACHE_MAX_ENTRIES);
}
