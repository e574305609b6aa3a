// The desktop key-value store plugin ("plugin:store|..."), as the host models it: `load {path}`
// answers a resource id for this window; `get {rid,key}` answers [value, exists]; `set`,
// `delete` and `save` change the file. Failures reach the caller (token storage decides).
import { callNative, valueOrThrow } from "./native.ts";

export interface DesktopStore {
  get(key: string): Promise<unknown>;
  set(key: string, value: unknown): Promise<void>;
  delete(key: string): Promise<void>;
  save(): Promise<void>;
}

const rids = new Map<string, Promise<number>>();

function resourceId(path: string): Promise<number> {
  let rid = rids.get(path);
  if (!rid) {
    rid = callNative<number>("plugin:store|load", { path, options: { autoSave: true, defaults: {} } }, 0).then(valueOrThrow);
    // A failed load is tried again at the next use instead of being remembered.
    rid.catch(() => rids.delete(path));
    rids.set(path, rid);
  }
  return rid;
}

async function run<T>(path: string, command: string, args: Record<string, unknown>, browserValue: T): Promise<T> {
  const rid = await resourceId(path);
  return valueOrThrow(await callNative<T>(`plugin:store|${command}`, { rid, ...args }, browserValue));
}

export function desktopStore(path: string): DesktopStore {
  return {
    async get(key) {
      const answer = await run<unknown>(path, "get", { key }, [null, false]);
      return Array.isArray(answer) && answer[1] === true ? answer[0] : undefined;
    },
    set: async (key, value) => void (await run(path, "set", { key, value }, null)),
    delete: async (key) => void (await run(path, "delete", { key }, false)),
    save: async () => void (await run(path, "save", {}, null)),
  };
}

/** Forgets the remembered resource ids (tests that swap the host). */
export function forgetDesktopStores(): void {
  rids.clear();
}
