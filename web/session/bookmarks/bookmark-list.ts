// The session page's bookmark list and its optimistic changes. Each change shows at once and is
// undone on its own when the server refuses it: a failed create removes only its temporary item,
// a failed delete puts back only the deleted one, a failed recolour restores the old colour only
// while the item still has the new one, so changes made meanwhile stay. A delete or recolour of
// an item whose create is still on its way waits for the server's id; a temporary id never
// reaches the server.
import { toast } from "sonner";
import { createLogger } from "../../app/core/logger.ts";
import { currentStoreGeneration, isCurrentStoreGeneration } from "../../app/services/store-generation.ts";
import { t } from "../../i18n/index.ts";
import type { Bookmark, BookmarkColour } from "../data/bookmark.ts";
import { createBookmark, deleteBookmark, updateBookmarkColour } from "./bookmark-requests.ts";

const log = createLogger("Bookmarks");

export const TEMP_ID_PREFIX = "temp-";
export const NEW_BOOKMARK_COLOUR: BookmarkColour = "blue";

export interface BookmarkRequests {
  create(uploadId: string, timestamp: number, wordIndex: number | null): Promise<Bookmark>;
  recolour(uploadId: string, bookmarkId: string, colour: BookmarkColour): Promise<unknown>;
  remove(uploadId: string, bookmarkId: string): Promise<void>;
}

const SERVER_REQUESTS: BookmarkRequests = { create: createBookmark, recolour: updateBookmarkColour, remove: deleteBookmark };

/** Sorted by time; items of the same time keep their order. */
export const byTime = (items: readonly Bookmark[]): Bookmark[] => [...items].sort((a, b) => a.timestamp - b.timestamp);

const asListed = ({ uploadId: _uploadId, ...item }: Bookmark): Bookmark => item;

export interface BookmarkListOptions {
  uploadId: string | null;
  requests?: BookmarkRequests;
  now?: () => number;
}

export class BookmarkList {
  private items: Bookmark[] = [];
  private readonly listeners = new Set<() => void>();
  /** Temporary id → the server's record once its create succeeded (null when it failed). */
  private readonly creating = new Map<string, Promise<Bookmark | null>>();
  /** Colours chosen for an item while its create was on its way. */
  private readonly chosenWhileCreating = new Map<string, BookmarkColour>();
  private counter = 0;
  private disposed = false;
  private readonly generation = currentStoreGeneration();
  private readonly requests: BookmarkRequests;
  private readonly now: () => number;
  uploadId: string | null;

  constructor(options: BookmarkListOptions) {
    this.uploadId = options.uploadId;
    this.requests = options.requests ?? SERVER_REQUESTS;
    this.now = options.now ?? Date.now;
  }

  getItems = (): Bookmark[] => this.items;

  subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  };

  /** The list as loaded; replaces what is shown. */
  replace(items: readonly Bookmark[]): void {
    this.set(byTime(items.map(asListed)));
  }

  /** Stops writing: answers that arrive later change nothing. */
  dispose(): void {
    this.disposed = true;
  }

  create(timestamp: number, wordIndex: number | null): void {
    const uploadId = this.uploadId;
    if (uploadId === null) return;
    const at = this.now();
    this.counter += 1;
    const tempId = `${TEMP_ID_PREFIX}${at}-${this.counter}`;
    this.set(byTime([...this.items, { id: tempId, timestamp, wordIndex, colour: NEW_BOOKMARK_COLOUR, updatedAt: new Date(at).toISOString() }]));
    const created = this.requests.create(uploadId, timestamp, wordIndex).then(
      (server) => {
        if (this.stale()) return null;
        const record = { ...asListed(server), colour: this.chosenWhileCreating.get(tempId) ?? server.colour };
        this.set(byTime(this.items.map((item) => (item.id === tempId ? record : item))));
        return record;
      },
      (error: unknown) => {
        if (this.stale()) return null;
        this.failed("Failed to create bookmark", error);
        this.set(this.items.filter((item) => item.id !== tempId));
        return null;
      },
    );
    this.creating.set(tempId, created);
    void created.finally(() => {
      this.creating.delete(tempId);
      this.chosenWhileCreating.delete(tempId);
    });
  }

  async remove(id: string): Promise<void> {
    const uploadId = this.uploadId;
    const item = this.items.find((entry) => entry.id === id);
    if (uploadId === null || !item) return;
    this.set(this.items.filter((entry) => entry.id !== id));
    const server = await this.serverRecord(item);
    if (server === null || this.stale()) return;
    try {
      await this.requests.remove(uploadId, server.id);
    } catch (error) {
      if (this.stale()) return;
      this.failed("Failed to delete bookmark", error);
      const restored = { ...server, colour: item.colour };
      if (!this.items.some((entry) => entry.id === restored.id)) this.set(byTime([...this.items, restored]));
    }
  }

  async recolour(id: string, colour: BookmarkColour): Promise<void> {
    const uploadId = this.uploadId;
    const item = this.items.find((entry) => entry.id === id);
    if (uploadId === null || !item || item.colour === colour) return;
    const previous = item.colour;
    this.set(this.items.map((entry) => (entry.id === id ? { ...entry, colour } : entry)));
    if (this.creating.has(id)) this.chosenWhileCreating.set(id, colour);
    const server = await this.serverRecord(item);
    if (server === null || this.stale()) return;
    try {
      await this.requests.recolour(uploadId, server.id, colour);
    } catch (error) {
      if (this.stale()) return;
      this.failed("Failed to update bookmark colour", error);
      const current = this.items.find((entry) => entry.id === server.id);
      if (current?.colour === colour) this.set(this.items.map((entry) => (entry.id === server.id ? { ...entry, colour: previous } : entry)));
    }
  }

  /** The item as the server knows it: at once for a stored one, after its create for a new one. */
  private async serverRecord(item: Bookmark): Promise<Bookmark | null> {
    const pending = this.creating.get(item.id);
    if (pending) return pending;
    return item.id.startsWith(TEMP_ID_PREFIX) ? null : item;
  }

  private stale(): boolean {
    return this.disposed || !isCurrentStoreGeneration(this.generation);
  }

  private failed(message: string, error: unknown): void {
    log.warn(message, error);
    toast.error(t("common.somethingWentWrong"));
  }

  private set(items: Bookmark[]): void {
    this.items = items;
    for (const listener of [...this.listeners]) listener();
  }
}
