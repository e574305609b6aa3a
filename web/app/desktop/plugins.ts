// The plugins' commands as functions: links, the key-value store, dialogs, export writes, deep
// links and paths. They reject with the plugin's error.
import { call, valueOrThrow } from "./call.ts";
import { HOST_EVENTS, listen, type UnlistenFn } from "./events.ts";
import type { BaseDirectory, MessageOptions, OpenDialogOptions, SaveDialogOptions, StoreOptions } from "./host-commands.ts";

export type { BaseDirectory, DialogFilter, MessageOptions, OpenDialogOptions, SaveDialogOptions, StoreOptions } from "./host-commands.ts";

// ---- opener ----
export const openUrl = async (url: string) => void valueOrThrow(await call("plugin:opener|open_url", { url }));
export const revealItemInDir = async (path: string) => void valueOrThrow(await call("plugin:opener|reveal_item_in_dir", { path }));

// ---- key-value store: JSON files in the application's data folder ----

// One resource id per file for this page. A failed load is tried again at the next use instead
// of being remembered.
const loaded = new Map<string, Promise<number>>();

function resourceId(path: string, options: StoreOptions): Promise<number> {
  let rid = loaded.get(path);
  if (!rid) {
    rid = call("plugin:store|load", { path, options }).then(valueOrThrow);
    rid.catch(() => loaded.delete(path));
    loaded.set(path, rid);
  }
  return rid;
}

/** Forgets the loaded files' resource ids (tests that swap the host). */
export function forgetLoadedStores(): void {
  loaded.clear();
}

export class Store {
  private constructor(
    readonly path: string,
    private readonly options: StoreOptions,
  ) {}

  /** The store file, loaded now. */
  static async load(path: string, options: StoreOptions = {}): Promise<Store> {
    await resourceId(path, options);
    return new Store(path, options);
  }

  /** The store file, loaded at its first use. */
  static at(path: string, options: StoreOptions = {}): Store {
    return new Store(path, options);
  }

  /** An already loaded store, or null. */
  static async get(path: string): Promise<Store | null> {
    const rid = valueOrThrow(await call("plugin:store|get_store", { path }));
    if (rid === null) return null;
    loaded.set(path, Promise.resolve(rid));
    return new Store(path, {});
  }

  #rid = () => resourceId(this.path, this.options);

  async get<T>(key: string): Promise<T | undefined> {
    const [value, exists] = valueOrThrow(await call("plugin:store|get", { rid: await this.#rid(), key }));
    return exists ? (value as T) : undefined;
  }

  set = async (key: string, value: unknown) => void valueOrThrow(await call("plugin:store|set", { rid: await this.#rid(), key, value }));
  has = async (key: string) => valueOrThrow(await call("plugin:store|has", { rid: await this.#rid(), key }));
  delete = async (key: string) => valueOrThrow(await call("plugin:store|delete", { rid: await this.#rid(), key }));
  clear = async () => void valueOrThrow(await call("plugin:store|clear", { rid: await this.#rid() }));
  reset = async () => void valueOrThrow(await call("plugin:store|reset", { rid: await this.#rid() }));
  keys = async () => valueOrThrow(await call("plugin:store|keys", { rid: await this.#rid() }));
  values = async <T = unknown>() => valueOrThrow(await call("plugin:store|values", { rid: await this.#rid() })) as T[];
  entries = async <T = unknown>() => valueOrThrow(await call("plugin:store|entries", { rid: await this.#rid() })) as [string, T][];
  length = async () => valueOrThrow(await call("plugin:store|length", { rid: await this.#rid() }));
  reload = async () => void valueOrThrow(await call("plugin:store|reload", { rid: await this.#rid() }));
  save = async () => void valueOrThrow(await call("plugin:store|save", { rid: await this.#rid() }));
}

// ---- dialogs ----
export async function message(text: string, options: MessageOptions = {}): Promise<void> {
  valueOrThrow(await call("plugin:dialog|message", { message: text, buttons: "Ok", ...options }));
}

/** Yes or No; answers true for Yes. */
export async function ask(text: string, options: MessageOptions = {}): Promise<boolean> {
  return valueOrThrow(await call("plugin:dialog|message", { message: text, buttons: "YesNo", ...options })) === "Yes";
}

/** Ok or Cancel; answers true for Ok. */
export async function confirm(text: string, options: MessageOptions = {}): Promise<boolean> {
  return valueOrThrow(await call("plugin:dialog|message", { message: text, buttons: "OkCancel", ...options })) === "Ok";
}

/** The chosen path, or null when the user cancelled. */
export const save = async (options: SaveDialogOptions = {}) => valueOrThrow(await call("plugin:dialog|save", { ...options }));
/** The chosen path (a list when `multiple`), or null when the user cancelled. */
export const open = async (options: OpenDialogOptions = {}) => valueOrThrow(await call("plugin:dialog|open", { ...options }));

// ---- file access: writes below Downloads, Documents and Desktop ----
export async function writeFile(path: string, data: Uint8Array, options: { append?: boolean } = {}): Promise<void> {
  valueOrThrow(await call("plugin:fs|write_file", { path, data: bytesToBase64(data), options }));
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
/** The links that started or reached the application, or null. */
export const getCurrentDeepLinks = async () => valueOrThrow(await call("plugin:deep-link|get_current"));
export const onOpenUrl = (handler: (urls: string[]) => void): Promise<UnlistenFn> =>
  listen<string[]>(HOST_EVENTS.deepLinks, (e) => handler(e.payload));

// ---- paths ----
export const resolveDirectory = async (directory: BaseDirectory, path?: string) =>
  valueOrThrow(await call("plugin:path|resolve_directory", { directory, path: path ?? null }));
export const joinPath = async (...paths: string[]) => valueOrThrow(await call("plugin:path|join", { paths }));
