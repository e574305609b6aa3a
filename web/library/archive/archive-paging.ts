// The archive lists folders first, then sessions, paged together as one list.

export interface ArchivePage<F, S> {
  page: number;
  pageCount: number;
  folders: F[];
  sessions: S[];
}

/** Page `requested` (clamped to the pages there are) of the folders followed by the sessions. */
export function archivePage<F, S>(folders: readonly F[], sessions: readonly S[], requested: number, pageSize: number): ArchivePage<F, S> {
  const pageCount = Math.max(1, Math.ceil((folders.length + sessions.length) / pageSize));
  const page = Math.min(Math.max(1, requested), pageCount);
  const start = (page - 1) * pageSize;
  const shownFolders = folders.slice(start, start + pageSize);
  const sessionStart = Math.max(0, start - folders.length);
  const shownSessions = sessions.slice(sessionStart, sessionStart + pageSize - shownFolders.length);
  return { page, pageCount, folders: shownFolders, sessions: shownSessions };
}

/** Titles containing the trimmed text, ignoring case; everything for an empty text. */
export function matchingTitles<T extends { title: string }>(items: readonly T[], text: string): T[] {
  const needle = text.trim().toLowerCase();
  return needle === "" ? [...items] : items.filter((item) => item.title.toLowerCase().includes(needle));
}
