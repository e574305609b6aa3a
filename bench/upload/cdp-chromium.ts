// Chromium driven over its DevTools pipe with the few calls the fake desktop host needs (a
// binding, scripts run before each document, evaluation) and nothing more. Playwright turns on
// the network domain of every page it drives, and Chromium then copies each request body into
// the event it reports (a 5 MiB part as 7 MB of base64) before the request starts; that costs
// more than the upload itself, so the bench drives the browser without it.
import { spawn, type ChildProcess } from "node:child_process";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import type { Readable, Writable } from "node:stream";
import type { BrowserContextLike, PageLike } from "../../testing/fake-host/playwright-like.ts";

type Message = { id?: number; method?: string; params?: Record<string, unknown>; result?: Record<string, unknown>; error?: { message: string }; sessionId?: string };
type BindingCallback = (source: { page: CdpPage }, ...args: unknown[]) => unknown;

// The page's side of a binding: calls answer promises, matched by number.
const BINDING_SHIM = (name: string, raw: string) => `(() => {
  const pending = new Map();
  let next = 0;
  const send = globalThis[${JSON.stringify(raw)}];
  globalThis[${JSON.stringify(name)}] = (...args) => new Promise((resolve, reject) => {
    next += 1;
    pending.set(next, { resolve, reject });
    send(JSON.stringify({ seq: next, args }));
  });
  globalThis[${JSON.stringify(`${raw}Answer`)}] = (seq, answer) => {
    const call = pending.get(seq);
    pending.delete(seq);
    if (answer.ok) call.resolve(answer.value); else call.reject(new Error(answer.error));
  };
})();`;

export class CdpChromium implements BrowserContextLike<CdpPage> {
  private nextId = 0;
  private readonly calls = new Map<number, { resolve: (result: Record<string, unknown>) => void; reject: (error: Error) => void }>();
  private readonly pages = new Map<string, CdpPage>();
  private readonly bindings = new Map<string, BindingCallback>();
  private buffered = "";

  private constructor(
    private readonly child: ChildProcess,
    private readonly profile: string,
  ) {
    const output = child.stdio[4] as Readable;
    output.setEncoding("utf8");
    output.on("data", (text: string) => {
      this.buffered += text;
      for (let end = this.buffered.indexOf("\0"); end !== -1; end = this.buffered.indexOf("\0")) {
        const message = JSON.parse(this.buffered.slice(0, end)) as Message;
        this.buffered = this.buffered.slice(end + 1);
        this.receive(message);
      }
    });
  }

  static launch(executable: string): CdpChromium {
    const profile = mkdtempSync(join(tmpdir(), "vt-bench-chromium-"));
    const args = ["--headless=new", "--no-sandbox", "--disable-gpu", "--no-first-run", "--no-default-browser-check", "--remote-debugging-pipe", `--user-data-dir=${profile}`, "about:blank"];
    return new CdpChromium(spawn(executable, args, { stdio: ["ignore", "ignore", "ignore", "pipe", "pipe"] }), profile);
  }

  send(method: string, params: Record<string, unknown> = {}, sessionId?: string): Promise<Record<string, unknown>> {
    this.nextId += 1;
    const id = this.nextId;
    (this.child.stdio[3] as Writable).write(`${JSON.stringify({ id, method, params, sessionId })}\0`);
    return new Promise((resolve, reject) => this.calls.set(id, { resolve, reject }));
  }

  private receive(message: Message): void {
    if (message.id !== undefined) {
      const call = this.calls.get(message.id);
      this.calls.delete(message.id);
      if (message.error) call?.reject(new Error(message.error.message));
      else call?.resolve(message.result ?? {});
      return;
    }
    if (message.method === "Runtime.bindingCalled" && message.sessionId) {
      const page = this.pages.get(message.sessionId);
      const { name, payload, executionContextId } = message.params as { name: string; payload: string; executionContextId: number };
      if (page) void page.answerBinding(name, payload, executionContextId, this.bindings);
    }
  }

  async exposeBinding(name: string, callback: BindingCallback): Promise<void> {
    this.bindings.set(name, callback);
  }

  async newPage(): Promise<CdpPage> {
    const { targetId } = (await this.send("Target.createTarget", { url: "about:blank" })) as { targetId: string };
    const { sessionId } = (await this.send("Target.attachToTarget", { targetId, flatten: true })) as { sessionId: string };
    const page = new CdpPage(this, sessionId, targetId);
    this.pages.set(sessionId, page);
    await page.send("Page.enable");
    await page.send("Runtime.enable");
    for (const name of this.bindings.keys()) {
      await page.send("Runtime.addBinding", { name: `${name}Raw` });
      await page.addInitScript(BINDING_SHIM(name, `${name}Raw`));
    }
    return page;
  }

  async close(): Promise<void> {
    const exited = new Promise((resolve) => this.child.once("exit", resolve));
    await this.send("Browser.close").catch(() => {});
    const limit = setTimeout(() => this.child.kill("SIGKILL"), 10_000);
    await exited;
    clearTimeout(limit);
    rmSync(this.profile, { recursive: true, force: true });
  }
}

export class CdpPage implements PageLike {
  private address = "about:blank";

  constructor(
    private readonly browser: CdpChromium,
    private readonly sessionId: string,
    private readonly targetId: string,
  ) {}

  send(method: string, params: Record<string, unknown> = {}): Promise<Record<string, unknown>> {
    return this.browser.send(method, params, this.sessionId);
  }

  async answerBinding(rawName: string, payload: string, contextId: number, bindings: Map<string, BindingCallback>): Promise<void> {
    const name = rawName.replace(/Raw$/, "");
    const { seq, args } = JSON.parse(payload) as { seq: number; args: unknown[] };
    let answer: { ok: true; value: unknown } | { ok: false; error: string };
    try {
      answer = { ok: true, value: await bindings.get(name)!({ page: this }, ...args) };
    } catch (error) {
      answer = { ok: false, error: error instanceof Error ? error.message : String(error) };
    }
    await this.send("Runtime.evaluate", { expression: `globalThis[${JSON.stringify(`${rawName}Answer`)}](${seq}, ${JSON.stringify(answer)})`, contextId }).catch(() => {});
  }

  async addInitScript(script: string | ((arg: never) => void), arg?: unknown): Promise<void> {
    const source = typeof script === "string" ? script : `(${script.toString()})(${JSON.stringify(arg)})`;
    await this.send("Page.addScriptToEvaluateOnNewDocument", { source });
  }

  async evaluate(fn: string | ((arg: never) => unknown), arg?: unknown): Promise<unknown> {
    const expression = typeof fn === "string" ? fn : `(${fn.toString()})(${JSON.stringify(arg)})`;
    const answer = (await this.send("Runtime.evaluate", { expression, awaitPromise: true, returnByValue: true })) as { result: { value?: unknown }; exceptionDetails?: { text: string } };
    if (answer.exceptionDetails) throw new Error(`evaluation failed: ${answer.exceptionDetails.text}`);
    return answer.result.value;
  }

  on(): this {
    return this;
  }

  isClosed(): boolean {
    return false;
  }

  async goto(url: string): Promise<void> {
    this.address = url;
    await this.send("Page.navigate", { url });
  }

  url(): string {
    return this.address;
  }

  async close(): Promise<void> {
    await this.browser.send("Target.closeTarget", { targetId: this.targetId });
  }
}
