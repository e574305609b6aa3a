// The bookmark actions of a session page or pop-out window: the list as loaded, changed only by
// create, delete and recolour; all three do nothing while the session has no media upload.
import { useEffect, useMemo, useState, useSyncExternalStore } from "react";
import type { Bookmark, BookmarkColour } from "../data/bookmark.ts";
import { BookmarkList, type BookmarkRequests } from "./bookmark-list.ts";

export interface BookmarkActions {
  items: Bookmark[];
  onCreate(timestamp: number, wordIndex: number | null): void;
  onDelete(bookmarkId: string): void;
  onUpdateColour(bookmarkId: string, colour: BookmarkColour): void;
}

export function useBookmarkActions(uploadId: string | null, loaded: readonly Bookmark[], requests?: BookmarkRequests): BookmarkActions {
  const [list] = useState(() => new BookmarkList({ uploadId, requests }));
  list.uploadId = uploadId;
  useEffect(() => list.replace(loaded), [list, loaded]);
  useEffect(() => () => list.dispose(), [list]);
  const items = useSyncExternalStore(list.subscribe, list.getItems, list.getItems);
  return useMemo(
    () => ({
      items,
      onCreate: (timestamp: number, wordIndex: number | null) => list.create(timestamp, wordIndex),
      onDelete: (bookmarkId: string) => void list.remove(bookmarkId),
      onUpdateColour: (bookmarkId: string, colour: BookmarkColour) => void list.recolour(bookmarkId, colour),
    }),
    [items, list],
  );
}
