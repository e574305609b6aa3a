// Fault switches: answers that tests force on matching API requests.
//   status      answer with this status (body: `body`, or an error envelope; `emptyBody`: none)
//   delayMs     wait before answering (alone: then answer normally)
//   malformed   answer with a JSON content type and a body that is not JSON (status default 200)
//   disconnect  drop the connection without an answer (a network failure for the client)
//   commitThenDrop  run the route (its change is made), then drop the connection unanswered
// A fault matches by method (optional) and by exactly one of path (exact), pathPrefix or
// pathPattern (a regular expression source) on the path below the API base, without the query.
// `times` limits how often it applies (default: until removed). The first matching fault wins.

export interface FaultSpec {
  method?: string;
  path?: string;
  pathPrefix?: string;
  pathPattern?: string;
  status?: number;
  body?: unknown;
  emptyBody?: boolean;
  delayMs?: number;
  malformed?: boolean;
  disconnect?: boolean;
  commitThenDrop?: boolean;
  times?: number;
}

export interface Fault extends FaultSpec {
  id: string;
  hits: number;
}

export class FaultSwitches {
  private faults: Fault[] = [];
  private counter = 0;

  add(spec: FaultSpec): Fault {
    const matchers = [spec.path, spec.pathPrefix, spec.pathPattern].filter((value) => value !== undefined);
    if (matchers.length !== 1) throw new Error("A fault needs exactly one of path, pathPrefix or pathPattern");
    if (spec.pathPattern !== undefined) new RegExp(spec.pathPattern);
    if (spec.status !== undefined && !(Number.isInteger(spec.status) && spec.status >= 100 && spec.status <= 599)) {
      throw new Error("A fault's status must be an HTTP status code");
    }
    if (spec.times !== undefined && !(Number.isInteger(spec.times) && spec.times > 0)) throw new Error("A fault's times must be a positive whole number");
    if (spec.delayMs !== undefined && !(spec.delayMs >= 0 && spec.delayMs <= 120_000)) throw new Error("A fault's delayMs must be 0 to 120000");
    this.counter += 1;
    const fault: Fault = { ...spec, method: spec.method?.toUpperCase(), id: `fault-${this.counter}`, hits: 0 };
    this.faults.push(fault);
    return fault;
  }

  remove(id: string): boolean {
    const before = this.faults.length;
    this.faults = this.faults.filter((fault) => fault.id !== id);
    return this.faults.length !== before;
  }

  clear(): void {
    this.faults = [];
  }

  /** No faults, numbered from 1 again, as in a service just started. */
  restart(): void {
    this.clear();
    this.counter = 0;
  }

  list(): Fault[] {
    return this.faults.map((fault) => ({ ...fault }));
  }

  /** The fault that applies to this request, counted as used, or undefined. */
  take(method: string, path: string): Fault | undefined {
    const fault = this.faults.find((candidate) => {
      if (candidate.method !== undefined && candidate.method !== method) return false;
      if (candidate.path !== undefined) return candidate.path === path;
      if (candidate.pathPrefix !== undefined) return path.startsWith(candidate.pathPrefix);
      return new RegExp(candidate.pathPattern ?? "").test(path);
    });
    if (!fault) return undefined;
    fault.hits += 1;
    if (fault.times !== undefined && fault.hits >= fault.times) this.remove(fault.id);
    return { ...fault };
  }
}
