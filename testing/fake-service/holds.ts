// Holds: test-only gates that keep one API request waiting so a client can be caught at an exact
// point. A hold matches by method and a path pattern (below the API base, without the query),
// lets `skip` matching requests pass first, and then keeps the next one, either before its route
// runs ("route": nothing is changed yet) or after it ran but before its answer is sent ("answer":
// the change is made, the client has not heard of it). `arrived` resolves when it caught its
// request; release() lets it go on, drop() cuts its connection instead (a route kept before it ran
// then never runs). A reset of the service releases every hold.

export type HoldStage = "route" | "answer";

export interface HoldSpec {
  method: string;
  pathPattern: string;
  stage: HoldStage;
  /** Matching requests let through before the held one (default 0). */
  skip?: number;
}

export interface RequestHold {
  readonly arrived: Promise<void>;
  release(): void;
  drop(): void;
}

interface ActiveHold {
  method: string;
  pattern: RegExp;
  stage: HoldStage;
  skip: number;
  caught: boolean;
  arrive: () => void;
  /** true: go on; false: drop the request. */
  released: Promise<boolean>;
  settle: (goOn: boolean) => void;
}

export class RequestHolds {
  private holds: ActiveHold[] = [];

  add(spec: HoldSpec): RequestHold {
    let arrive!: () => void;
    const arrived = new Promise<void>((resolve) => (arrive = resolve));
    let settle!: (goOn: boolean) => void;
    const released = new Promise<boolean>((resolve) => (settle = resolve));
    this.holds.push({ method: spec.method.toUpperCase(), pattern: new RegExp(spec.pathPattern), stage: spec.stage, skip: spec.skip ?? 0, caught: false, arrive, released, settle });
    return { arrived, release: () => settle(true), drop: () => settle(false) };
  }

  /** Waits while a hold keeps this request at this stage; answers false when it is to be dropped. */
  async pass(stage: HoldStage, method: string, path: string): Promise<boolean> {
    const hold = this.holds.find((item) => !item.caught && item.stage === stage && item.method === method && item.pattern.test(path));
    if (!hold) return true;
    if (hold.skip > 0) {
      hold.skip -= 1;
      return true;
    }
    hold.caught = true;
    hold.arrive();
    return hold.released;
  }

  releaseAll(): void {
    for (const hold of this.holds) hold.settle(true);
    this.holds = [];
  }
}
