// The plugins' commands as functions: links, the key-value store, dialogs, export writes, deep
// links and paths. They reject with the plugin's error, like invoke.
import { listen, type UnlistenFn } from "./events.ts";
import { pluginInvoke } from "./invoke.ts";

// ---- opener ----
export const openUrl = (url: string) => pluginInvoke<void>("opener", "open_url", { url });
export const revealItemInDir = (path: string) => pluginInvoke<void>("opener", "reveal_item_in_dir", { path });

// ---- key-value store: JSON files in the application's data folder ----
export interface StoreOptions {
  defaults?: Record<string, unknown>;
  autoSave?: boolean | number;
}

export class Store {
  private constructor(readonly rid: number) {}

  static async load(path: string, options?: StoreOptions): Promise<Store> {
    return new Store(await pluginInvoke<number>("store", "load", { path, options }));
  }

  /** An already loaded store, or null. */
  static async get(path: string): Promise<Store | null> {
    const rid = await pluginInvoke<number | null>("store", "get_store", { path });
    return rid === null ? null : new Store(rid);
  }

  #call<T>(command: string, args: Record<string, unknown> = {}): Promise<T> {
    return pluginInvoke<T>("store", command, { rid: this.rid, ...args });
  }

  async get<T>(key: string): Promise<T | undefined> {
    const [value, exists] = await this.#call<[unknown, boolean]>("get", { key });
    return exists ? (value as T) : undefined;
  }

  set = (key: string, value: unknown) => this.#call<void>("set", { key, value });
  has = (key: string) => this.#call<boolean>("has", { key });
  delete = (key: string) => this.#call<boolean>("delete", { key });
  clear = () => this.#call<void>("clear");
  reset = () => this.#call<void>("reset");
  keys = () => this.#call<string[]>("keys");
  values = <T = unknown>() => this.#call<T[]>("values");
  entries = <T = unknown>() => this.#call<[string, T][]>("entries");
  length = () => this.#call<number>("length");
  reload = () => this.#call<void>("reload");
  save = () => this.#call<void>("save");
}

// ---- dialogs ----
export interface MessageOptions {
  title?: string;
  kind?: "info" | "warning" | "error";
  okLabel?: string;
  cancelLabel?: string;
}

export function message(text: string, options: MessageOptions = {}): Promise<void> {
  return pluginInvoke<string>("dialog", "message", { message: text, buttons: "Ok", ...options }).then(() => undefined);
}

/** Yes or No; answers true for Yes. */
export async function ask(text: string, options: MessageOptions = {}): Promise<boolean> {
  return (await pluginInvoke<string>("dialog", "message", { message: text, buttons: "YesNo", ...options })) === "Yes";
}

/** Ok or Cancel; answers true for Ok. */
export async function confirm(text: string, options: MessageOptions = {}): Promise<boolean> {
  return (await pluginInvoke<string>("dialog", "message", { message: text, buttons: "OkCancel", ...options })) === "Ok";
}

export interface DialogFilter {
  name: string;
  extensions: string[];
}

export interface SaveDialogOptions {
  title?: string;
  defaultPath?: string;
  filters?: DialogFilter[];
}

export interface OpenDialogOptions extends SaveDialogOptions {
  multiple?: boolean;
  directory?: boolean;
}

/** The chosen path, or null when the user cancelled. */
export const save = (options: SaveDialogOptions = {}) => pluginInvoke<string | null>("dialog", "save", { ...options });
/** The chosen path (a list when `multiple`), or null when the user cancelled. */
export const open = (options: OpenDialogOptions = {}) => pluginInvoke<string | string[] | null>("dialog", "open", { ...options });

// ---- file access: writes below Downloads, Documents and Desktop ----
export function writeFile(path: string, data: Uint8Array, options: { append?: boolean } = {}): Promise<void> {
  return pluginInvoke<void>("fs", "write_file", { path, data: bytesToBase64(data), options });
}

export function writeTextFile(path: string, text: string, options: { append?: boolean } = {}): Promise<void> {
  return writeFile(path, new TextEncoder().encode(text), options);
}

function bytesToBase64(bytes: Uint8Array): string {
  let text = "";
  const step = 0x8000;
  for (let i = 0; i < bytes.length; i += step) text += String.fromCharCode(...bytes.subarray(i, i + step));
  return btoa(text);
}

// ---- deep links ----
export const DEEP_LINK_EVENT = "deep-link://new-url";
/** The links that started or reached the application, or null. */
export const getCurrentDeepLinks = () => pluginInvoke<string[] | null>("deep-link", "get_current");
export const onOpenUrl = (handler: (urls: string[]) => void): Promise<UnlistenFn> =>
  listen<string[]>(DEEP_LINK_EVENT, (e) => handler(e.payload));

// ---- paths ----
export type BaseDirectory = "home" | "appData" | "appLog" | "temp" | "download" | "document" | "desktop";
export const resolveDirectory = (directory: BaseDirectory, path?: string) =>
  pluginInvoke<string>("path", "resolve_directory", { directory, path: path ?? null });
export const joinPath = (...paths: string[]) => pluginInvoke<string>("path", "join", { paths });
