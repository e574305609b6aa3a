// The notes editor's browser tests: every test gets its own collaboration server, and
// `openNotes` opens the editor fixture page (e2e/notes/notes.html) in a page of its choice.
import type { Page } from "@playwright/test";
import { expect, test as base } from "../support/fixtures.ts";
import { startCollabServerProcess, type CollabServerProcess } from "./collab-server.ts";

export interface NotesOptions {
  room?: string;
  /** Connect to the test's collaboration server (default true). */
  collaborative?: boolean;
  token?: string;
  name?: string;
  editable?: boolean;
  content?: string;
  seed?: string;
  seedDelay?: number;
  theme?: "light" | "dark";
}

interface NotesFixtures {
  collabServer: CollabServerProcess;
  /** The server of the test as it is now (after a restart, the new one). */
  collab: { current: CollabServerProcess };
  openNotes: (page: Page, options?: NotesOptions) => Promise<void>;
}

export const test = base.extend<NotesFixtures>({
  collab: async ({}, use) => {
    const holder = { current: await startCollabServerProcess() };
    await use(holder);
    await holder.current.stop();
  },
  collabServer: async ({ collab }, use) => {
    await use(collab.current);
  },
  openNotes: async ({ app, collab }, use) => {
    await use(async (page, options = {}) => {
      const query = new URLSearchParams();
      if (options.collaborative !== false) {
        query.set("server", collab.current.url);
        query.set("token", options.token ?? collab.current.token);
        query.set("room", options.room ?? "room-1");
      }
      if (options.name) query.set("name", options.name);
      if (options.editable === false) query.set("editable", "false");
      if (options.content !== undefined) query.set("content", options.content);
      if (options.seed !== undefined) query.set("seed", options.seed);
      if (options.seedDelay !== undefined) query.set("seedDelay", String(options.seedDelay));
      if (options.theme === "dark") query.set("theme", "dark");
      await page.goto(app.url(`/e2e/notes/notes.html?${query}`));
      await expect(page.locator(".ProseMirror")).toBeVisible();
    });
  },
});

export { expect };

/** The editor surface of a page. */
export const surface = (page: Page) => page.locator(".ProseMirror");
export const indicator = (page: Page) => page.locator('[data-slot="connection-indicator"]');

/** The document's text (collaborators' caret labels are drawn inside the surface, not in it). */
export const noteText = (page: Page) =>
  page.evaluate(() => (window as unknown as { vtNotes: { editor: { getText(): string } | null } }).vtNotes.editor?.getText() ?? "");
