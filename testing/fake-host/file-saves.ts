// The save dialog ("plugin:dialog|save") and the export write ("plugin:fs|write_file") over a
// per-host temporary home with Downloads, Documents and Desktop. The dialog answers the path the
// test chose (or null: cancelled) and records what it was offered; writes outside those three
// folders are refused with the real host's text.
import { appendFileSync, mkdirSync, mkdtempSync, readFileSync, realpathSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { basename, dirname, isAbsolute, join, resolve, sep } from "node:path";
import { FakeHostError } from "./host-error.ts";
import type { CommandTable } from "./command-table.ts";

export const WRITABLE_FOLDERS = ["Downloads", "Documents", "Desktop"] as const;

export interface SaveDialogCall {
  defaultPath?: string;
  filters?: { name: string; extensions: string[] }[];
  title?: string;
}

export class FakeFileSaves {
  readonly dialogCalls: SaveDialogCall[] = [];
  private chosen: string | null = null;
  private homeDir: string | null = null;

  /** The temporary home (made at first use) with its three writable folders. */
  get home(): string {
    if (!this.homeDir) {
      this.homeDir = realpathSync(mkdtempSync(join(tmpdir(), "vt-fake-home-")));
      for (const folder of WRITABLE_FOLDERS) mkdirSync(join(this.homeDir, folder));
    }
    return this.homeDir;
  }

  /** A path in the home ("Documents/x.docx"). */
  pathIn(relativePath: string): string {
    return join(this.home, relativePath);
  }

  /** The bytes of a file in the home ("Documents/x.docx"), or null when there is none. */
  read(relativePath: string): Buffer | null {
    try {
      return readFileSync(this.pathIn(relativePath));
    } catch {
      return null;
    }
  }

  /** What the next save dialogs answer: an absolute path, or null for a cancel. */
  answerSaveDialogWith(path: string | null): void {
    this.chosen = path;
  }

  dialog(args: Record<string, unknown>): string | null {
    const call: SaveDialogCall = {};
    if (typeof args.defaultPath === "string") call.defaultPath = args.defaultPath;
    if (Array.isArray(args.filters)) call.filters = args.filters as SaveDialogCall["filters"];
    if (typeof args.title === "string") call.title = args.title;
    this.dialogCalls.push(call);
    return this.chosen;
  }

  write(args: Record<string, unknown>): null {
    if (typeof args.path !== "string") throw new FakeHostError("Invalid argument `path` for command `plugin:fs|write_file`: expected a string");
    if (typeof args.data !== "string") throw new FakeHostError("Invalid argument `data` for command `plugin:fs|write_file`: expected Base64 text");
    const target = this.confined(args.path);
    const bytes = Buffer.from(args.data, "base64");
    const append = (args.options as { append?: unknown } | undefined)?.append === true;
    if (append) appendFileSync(target, bytes);
    else writeFileSync(target, bytes);
    return null;
  }

  /** Removes the temporary home. */
  remove(): void {
    if (this.homeDir) rmSync(this.homeDir, { recursive: true, force: true });
    this.homeDir = null;
  }

  private confined(path: string): string {
    const refuse = () => new FakeHostError(`Not allowed to write ${path}: it is outside the Downloads, Documents and Desktop folders`);
    if (!isAbsolute(path)) throw refuse();
    const target = resolve(path);
    let parent: string;
    try {
      parent = realpathSync(dirname(target));
    } catch {
      throw refuse();
    }
    // The real parent folder, links resolved, must be one of the three or below one.
    const inside = WRITABLE_FOLDERS.some((folder) => {
      const root = join(this.home, folder);
      return parent === root || parent.startsWith(root + sep);
    });
    if (!inside) throw refuse();
    return join(parent, basename(target));
  }
}

export function registerFileSaveCommands(table: CommandTable, saves: FakeFileSaves): void {
  table.set("plugin:dialog|save", (args) => saves.dialog(args));
  table.set("plugin:fs|write_file", (args) => saves.write(args));
}
