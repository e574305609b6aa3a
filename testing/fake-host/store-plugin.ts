// The key-value store plugin ("plugin:store|..."): JSON stores by file name (auth.json), held in
// memory. Shape as the plugin's JavaScript side calls it: load / get_store answer a resource id
// for a path; the other commands take {rid, ...} (a {path} is accepted in place of rid);
// get answers [value, exists].
import { FakeHostError } from "./host-error.ts";
import type { CommandTable } from "./command-table.ts";

export class FakeStores {
  private readonly byPath = new Map<string, Map<string, unknown>>();
  private readonly ridToPath = new Map<number, string>();
  private readonly pathToRid = new Map<string, number>();
  private nextRid = 1;

  /** The entries of one store file, created empty on first use. */
  store(path: string): Map<string, unknown> {
    let entries = this.byPath.get(path);
    if (!entries) {
      entries = new Map();
      this.byPath.set(path, entries);
    }
    return entries;
  }

  has(path: string): boolean {
    return this.byPath.has(path);
  }

  ridFor(path: string): number {
    let rid = this.pathToRid.get(path);
    if (rid === undefined) {
      rid = this.nextRid;
      this.nextRid += 1;
      this.pathToRid.set(path, rid);
      this.ridToPath.set(rid, path);
    }
    return rid;
  }

  resolve(args: Record<string, unknown>): Map<string, unknown> {
    if (typeof args.rid === "number") {
      const path = this.ridToPath.get(args.rid);
      if (path === undefined) throw new FakeHostError(`store: unknown resource id ${args.rid}`);
      return this.store(path);
    }
    if (typeof args.path === "string") return this.store(args.path);
    throw new FakeHostError("store: a rid or a path is required");
  }
}

function key(args: Record<string, unknown>): string {
  if (typeof args.key !== "string") throw new FakeHostError("store: key must be a string");
  return args.key;
}

type StoreCommand = "load" | "get_store" | "get" | "set" | "has" | "delete" | "clear" | "reset" | "keys" | "values" | "entries" | "length" | "reload" | "save";

export function registerStoreCommands(table: CommandTable, stores: FakeStores): void {
  const command = (name: StoreCommand, run: (args: Record<string, unknown>) => unknown) => table.set(`plugin:store|${name}`, (args) => run(args));
  command("load", (args) => {
    if (typeof args.path !== "string") throw new FakeHostError("store: path must be a string");
    stores.store(args.path);
    return stores.ridFor(args.path);
  });
  command("get_store", (args) => (typeof args.path === "string" && stores.has(args.path) ? stores.ridFor(args.path) : null));
  command("get", (args) => {
    const entries = stores.resolve(args);
    const name = key(args);
    return entries.has(name) ? [entries.get(name), true] : [null, false];
  });
  command("set", (args) => {
    stores.resolve(args).set(key(args), args.value);
    return null;
  });
  command("has", (args) => stores.resolve(args).has(key(args)));
  command("delete", (args) => stores.resolve(args).delete(key(args)));
  command("clear", (args) => {
    stores.resolve(args).clear();
    return null;
  });
  command("reset", (args) => {
    stores.resolve(args).clear();
    return null;
  });
  command("keys", (args) => [...stores.resolve(args).keys()]);
  command("values", (args) => [...stores.resolve(args).values()]);
  command("entries", (args) => [...stores.resolve(args).entries()]);
  command("length", (args) => stores.resolve(args).size);
  command("reload", (args) => {
    stores.resolve(args);
    return null;
  });
  command("save", (args) => {
    stores.resolve(args);
    return null;
  });
}
