// The Node half of the fake desktop host: a broker shared by every page (window) of one browser
// context. Pages reach it through one Playwright binding; it answers commands from a table of
// handlers (keychain, key-value store, events and whatever a test registers), logs every
// command, injects failures, and delivers events and channel messages back into the pages.
import { randomUUID } from "node:crypto";
import { rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { ByteChannel, SIDE_CHANNEL_BYTES, SIDE_CHANNEL_MISSING, SIDE_CHANNEL_SOCKET_PATH } from "./byte-channel.ts";
import { commandNotFound, FakeHostError } from "./host-error.ts";
import { HOST_GLOBAL } from "../../web/app/desktop/host-global.ts";
import type { ChannelSender, CommandCall, CommandHandler, CommandTable, HostCommandName } from "./command-table.ts";
import { FakeFileSaves, registerFileSaveCommands } from "./file-saves.ts";
import { FakeKeychain, registerKeychainCommands } from "./keychain.ts";
import { installFakeDesktopHost, type PageScriptConfig } from "./page-script.ts";
import type { BindingSourceLike, BrowserContextLike, PageLike } from "./playwright-like.ts";
import { FakeRecordingFiles, registerRecordingFileCommands } from "./recording-files.ts";
import { FakeScreenRecorder, registerScreenRecorderCommands } from "./screen-recorder.ts";
import { FakeStores, registerStoreCommands } from "./store-plugin.ts";
import { FakeSystemAudio } from "./system-audio.ts";
import { FakeUpdater } from "./updater.ts";
import { FakeCapabilities } from "./capabilities.ts";
import { registerPopoutRelay } from "./popout-relay.ts";

export { HOST_GLOBAL };
const BINDING_NAME = "__vtFakeHostBroker";
const INTERNAL_KEY = "vantrel.fakeHost.internal";
const HOST_EVENTS_CLOSE_REQUESTED = "window://close-requested";

export interface FakeHostOptions {
  platform?: "linux" | "macos";
  /** Answer of "plugin:app|version". */
  appVersion?: string;
  /** The recording files and recorder state to serve (pass an earlier host's to take them over). */
  recordings?: FakeRecordingFiles;
  /**
   * Large byte answers reach the pages as messages of a socket rather than as fetched bodies:
   * Chromium hands a binary message to a page for a fraction of what a fetched body costs it.
   * Only where no DevTools client follows the network (Playwright does, and would be sent a copy
   * of every message); default off.
   */
  byteSocket?: boolean;
}

export interface AttachOptions {
  /** Label of the window this page plays; default "main". */
  windowLabel?: string;
}

/** A window the interface opened with create_webview_window. */
export interface CreatedWindow {
  label: string;
  options: Record<string, unknown>;
}

export interface CommandLogEntry {
  seq: number;
  windowLabel: string;
  cmd: string;
  args: Record<string, unknown>;
  outcome: "ok" | "error";
  result?: unknown;
  error?: unknown;
}

/** An injected failure: the value invoke() rejects with, or a function giving it (or throwing). */
export type InjectedFailure = unknown;

interface PendingFailure {
  error: InjectedFailure;
  remaining: number; // Infinity for "always"
}

interface BrokerRequest {
  windowLabel: string;
  cmd: string;
  args: Record<string, unknown>;
}

type BrokerAnswer = { ok: true; value: unknown } | { ok: false; error: unknown };

function encodeBytes(value: unknown): unknown {
  if (value instanceof ArrayBuffer) return { __vtBytes: Buffer.from(value).toString("base64") };
  if (ArrayBuffer.isView(value)) return { __vtBytes: Buffer.from(value.buffer, value.byteOffset, value.byteLength).toString("base64") };
  return value;
}

function channelId(argument: unknown): number {
  if (argument !== null && typeof argument === "object" && typeof (argument as { __vtChannel?: unknown }).__vtChannel === "number") {
    return (argument as { __vtChannel: number }).__vtChannel;
  }
  throw new FakeHostError("expected a channel argument");
}

/** emit_to's target: a label, or an object naming one ({label} or {kind, label}). */
function targetLabel(target: unknown): string {
  if (typeof target === "string") return target;
  if (target !== null && typeof target === "object" && typeof (target as { label?: unknown }).label === "string") {
    return (target as { label: string }).label;
  }
  throw new FakeHostError("emit_to: target must be a window label");
}

export class FakeDesktopHost<P extends PageLike = PageLike> {
  readonly keychain = new FakeKeychain();
  readonly stores = new FakeStores();
  /** The save dialog's answers and the temporary home that export writes land in. */
  readonly files = new FakeFileSaves();
  /** The update offered, the install's scripted progress and the recording flag. */
  readonly updater = new FakeUpdater();
  readonly commands: CommandLogEntry[] = [];
  /** The recording-file commands' folder and recorder state: given, or an empty folder of its own. */
  readonly recordings: FakeRecordingFiles;
  private readonly ownRecordings: boolean;
  /** The screen recorder: sources, microphones, starts, preview frames, levels and state events. */
  readonly recorder: FakeScreenRecorder;
  /** System audio: the permission answer, when the format is announced, the streamed tone. */
  readonly systemAudio: FakeSystemAudio;
  private readonly handlers: CommandTable = new Map();
  private readonly failures = new Map<HostCommandName, PendingFailure[]>();
  private readonly pages = new Map<P, string>();
  private readonly deliveryQueues = new Map<PageLike, Promise<unknown>>();
  private readonly context: BrowserContextLike<P>;
  private readonly platform: "linux" | "macos";
  private readonly byteSocket: boolean;
  private readonly bytes = new ByteChannel();
  private readonly capabilities = new FakeCapabilities();
  private seq = 0;
  /** The windows opened by the interface, in order, with the options they were opened with. */
  readonly createdWindows: CreatedWindow[] = [];
  /** The labels that set_focus focused, in order. */
  readonly focused: string[] = [];

  private constructor(context: BrowserContextLike<P>, options: FakeHostOptions) {
    this.context = context;
    this.platform = options.platform ?? "linux";
    this.byteSocket = options.byteSocket ?? false;
    registerKeychainCommands(this.handlers, this.keychain);
    registerStoreCommands(this.handlers, this.stores);
    registerFileSaveCommands(this.handlers, this.files);
    this.updater.register(this.handlers, (event, payload) => this.emitTo("main", event, payload));
    // A real host always answers the recording commands (the start-up salvage asks them), so
    // without given files this host has an empty folder, made only when a test adds a file.
    this.ownRecordings = !options.recordings;
    this.recordings = options.recordings ?? new FakeRecordingFiles(join(tmpdir(), `vt-fake-recordings-${randomUUID()}`));
    registerRecordingFileCommands(this.handlers, this.recordings);
    this.recorder = new FakeScreenRecorder((event, payload) => this.emitTo("main", event, payload), this.recordings);
    registerScreenRecorderCommands(this.handlers, this.recorder, this.recordings);
    this.systemAudio = new FakeSystemAudio((event, payload) => this.emit(event, payload));
    this.systemAudio.register(this.handlers);
    this.handlers.set("plugin:event|emit", async (args) => {
      await this.emit(String(args.event), args.payload);
      return null;
    });
    this.handlers.set("plugin:event|emit_to", async (args) => {
      await this.emitTo(targetLabel(args.target), String(args.event), args.payload);
      return null;
    });
    this.handlers.set("plugin:app|version", () => options.appVersion ?? "0.1.0");
    registerPopoutRelay(this.handlers, (event, payload) => this.emitTo("main", event, payload));
    this.registerWindowCommands();
  }

  // The window registry: the attached pages by label. A window opened at run time (a pop-out)
  // may act only on itself, as in the real host; "main" may act on any window.
  private registerWindowCommands(): void {
    const target = (args: Record<string, unknown>, call: CommandCall): P => {
      const label = typeof args.label === "string" ? args.label : call.windowLabel;
      if (label !== call.windowLabel && call.windowLabel !== "main") {
        throw new FakeHostError(`The window '${call.windowLabel}' may act only on itself, not on '${label}'`);
      }
      const window = this.windows().find((entry) => entry.label === label);
      if (!window) throw new FakeHostError(`no window with the label '${label}'`);
      return window.page;
    };
    this.handlers.set("plugin:window|get_all_windows", () => this.windows().map(({ label }) => label));
    this.handlers.set("plugin:window|set_focus", (args, call) => {
      target(args, call);
      this.focused.push(typeof args.label === "string" ? args.label : call.windowLabel);
      return null;
    });
    this.handlers.set("plugin:window|close", async (args, call) => {
      void this.requestClose(target(args, call));
      return null;
    });
    this.handlers.set("plugin:window|destroy", async (args, call) => {
      void target(args, call).close().catch(() => undefined);
      return null;
    });
    this.handlers.set("plugin:webview|create_webview_window", async (args, call) => {
      const options = (args.options ?? {}) as Record<string, unknown>;
      const label = String(options.label ?? "");
      if (this.windows().some((entry) => entry.label === label)) throw new FakeHostError(`a window with the label '${label}' already exists`);
      this.createdWindows.push({ label, options });
      const page = await this.context.newPage();
      await this.attach(page, { windowLabel: label });
      void page.goto(new URL(String(options.url ?? "/"), call.page.url()).href, { waitUntil: "commit" }).catch(() => undefined);
      return null;
    });
  }

  /** Removes the temporary files this host made: the save dialog's home and its own recordings. */
  removeTemporaryFiles(): void {
    this.systemAudio.stop();
    this.files.remove();
    if (this.ownRecordings) rmSync(this.recordings.directory, { recursive: true, force: true });
  }

  /** Installs the broker in a browser context; attach() each page before it navigates. */
  static async install<P extends PageLike>(context: BrowserContextLike<P>, options: FakeHostOptions = {}): Promise<FakeDesktopHost<P>> {
    const host = new FakeDesktopHost<P>(context, options);
    await context.exposeBinding(BINDING_NAME, (source: BindingSourceLike, request: BrokerRequest) => host.dispatch(source.page, request));
    return host;
  }

  /** Makes the page a window of the host with the given label (before its first navigation). */
  async attach(page: P, options: AttachOptions = {}): Promise<void> {
    const windowLabel = options.windowLabel ?? "main";
    this.pages.set(page, windowLabel);
    page.on("close", () => {
      this.pages.delete(page);
      this.deliveryQueues.delete(page);
    });
    const config: PageScriptConfig = {
      windowLabel,
      platform: this.platform,
      bindingName: BINDING_NAME,
      internalKey: INTERNAL_KEY,
      globalName: HOST_GLOBAL,
      ...(this.byteSocket ? { byteSocket: { path: SIDE_CHANNEL_SOCKET_PATH, missing: SIDE_CHANNEL_MISSING } } : {}),
    };
    await page.addInitScript(installFakeDesktopHost, config);
  }

  /** A new page of this context attached as the window with that label, opened at url. */
  async openWindow(windowLabel: string, url: string): Promise<P> {
    const page = await this.context.newPage();
    await this.attach(page, { windowLabel });
    await page.goto(url);
    return page;
  }

  /** The attached windows that are still open. */
  windows(): { label: string; page: P }[] {
    return [...this.pages].filter(([page]) => !page.isClosed()).map(([page, label]) => ({ label, page }));
  }

  /**
   * Asks a window to close, as its close button does: its page hears the request, and the window
   * closes once the page's handlers have settled (even when they failed).
   */
  async requestClose(window: string | P): Promise<void> {
    const page = typeof window === "string" ? this.windows().find((entry) => entry.label === window)?.page : window;
    if (!page) return;
    await this.deliver(page, HOST_EVENTS_CLOSE_REQUESTED, null, true);
    await page.close().catch(() => undefined);
  }

  /** The open window with this label. */
  window(label: string): P | undefined {
    return this.windows().find((entry) => entry.label === label)?.page;
  }

  /** Registers (or replaces) the handler of a command. */
  handle(cmd: HostCommandName, handler: CommandHandler): void {
    this.handlers.set(cmd, handler);
  }

  unhandle(cmd: HostCommandName): void {
    this.handlers.delete(cmd);
  }

  /** The next `times` calls of the command reject with `error` (a function is called and may throw). */
  failNext(cmd: HostCommandName, error: InjectedFailure, times = 1): void {
    this.queueFailure(cmd, { error, remaining: times });
  }

  /** Every call of the command rejects with `error` until clearFailures(). */
  failAlways(cmd: HostCommandName, error: InjectedFailure): void {
    this.queueFailure(cmd, { error, remaining: Number.POSITIVE_INFINITY });
  }

  clearFailures(cmd?: HostCommandName): void {
    if (cmd === undefined) this.failures.clear();
    else this.failures.delete(cmd);
  }

  /** The logged calls of one command. */
  callsOf(cmd: HostCommandName): CommandLogEntry[] {
    return this.commands.filter((entry) => entry.cmd === cmd);
  }

  /** The entries of a key-value store file ("auth.json"). */
  store(path: string): Map<string, unknown> {
    return this.stores.store(path);
  }

  /** Delivers an event to every attached window. */
  async emit(event: string, payload: unknown): Promise<void> {
    await Promise.all(this.windows().map(({ page }) => this.deliver(page, event, payload)));
  }

  /** Delivers an event to the windows with that label. */
  async emitTo(windowLabel: string, event: string, payload: unknown): Promise<void> {
    await Promise.all(
      this.windows()
        .filter(({ label }) => label === windowLabel)
        .map(({ page }) => this.deliver(page, event, payload)),
    );
  }

  /** A sender for a channel that a page created (by its id), on that page. */
  channelOf(page: PageLike, id: number): ChannelSender {
    return {
      id,
      send: (message) =>
        this.enqueue(page, () =>
          page.evaluate(
            ([key, channel, value]) => {
              const internal = (window as unknown as Record<symbol, { channelSend(id: number, message: unknown): boolean } | undefined>)[Symbol.for(key)];
              return internal?.channelSend(channel, value) ?? false;
            },
            [INTERNAL_KEY, id, encodeBytes(message)] as const,
          ),
        ).then(() => undefined),
    };
  }

  private queueFailure(cmd: HostCommandName, failure: PendingFailure): void {
    const queue = this.failures.get(cmd) ?? [];
    queue.push(failure);
    this.failures.set(cmd, queue);
  }

  private takeFailure(cmd: HostCommandName): PendingFailure | undefined {
    const queue = this.failures.get(cmd);
    const failure = queue?.[0];
    if (!queue || !failure) return undefined;
    failure.remaining -= 1;
    if (failure.remaining <= 0) queue.shift();
    if (queue.length === 0) this.failures.delete(cmd);
    return failure;
  }

  private enqueue<T>(page: PageLike, task: () => Promise<T>): Promise<T> {
    const previous = this.deliveryQueues.get(page) ?? Promise.resolve();
    const next = previous.then(task, task);
    this.deliveryQueues.set(
      page,
      next.catch(() => undefined),
    );
    return next;
  }

  /** With `settle`, waits until the page's listeners' answers have settled. */
  private deliver(page: PageLike, event: string, payload: unknown, settle = false): Promise<void> {
    return this.enqueue(page, () =>
      page.evaluate(
        ([key, name, value, wait]) => {
          const internal = (window as unknown as Record<symbol, { deliver(event: string, payload: unknown): Promise<unknown> } | undefined>)[Symbol.for(key)];
          const settled = internal?.deliver(name, value);
          return wait ? settled?.then(() => null) : null;
        },
        [INTERNAL_KEY, event, payload, settle] as const,
      ),
    ).catch(() => {
      // A page that navigates or closes meanwhile misses the event, as a real window would.
    });
  }

  private async dispatch(page: PageLike, request: BrokerRequest): Promise<BrokerAnswer> {
    const windowLabel = this.pages.get(page as P) ?? request.windowLabel;
    const args = request.args !== null && typeof request.args === "object" ? request.args : {};
    this.seq += 1;
    const entry: CommandLogEntry = { seq: this.seq, windowLabel, cmd: request.cmd, args, outcome: "ok" };
    this.commands.push(entry);
    try {
      // The page may name any command; only the interface's have handlers or failures.
      const cmd = request.cmd as HostCommandName;
      this.capabilities.check(windowLabel, request.cmd);
      const failure = this.takeFailure(cmd);
      if (failure) {
        const value = typeof failure.error === "function" ? (failure.error as () => unknown)() : failure.error;
        throw new FakeHostError(value);
      }
      const handler = this.handlers.get(cmd);
      if (!handler) throw commandNotFound(request.cmd);
      const call: CommandCall = { windowLabel, page, channel: (argument) => this.channelOf(page, channelId(argument)) };
      const result = (await handler(args, call)) ?? null;
      entry.result = result;
      if (ArrayBuffer.isView(result) && result.byteLength >= SIDE_CHANNEL_BYTES) {
        // The log keeps the size only: a long upload would otherwise hold every chunk it read.
        entry.result = { byteLength: result.byteLength };
        return { ok: true, value: { __vtBytesUrl: await this.bytes.offer(Buffer.from(result.buffer, result.byteOffset, result.byteLength)) } };
      }
      return { ok: true, value: encodeBytes(result) };
    } catch (error) {
      const payload = error instanceof FakeHostError ? error.payload : error instanceof Error ? error.message : String(error);
      entry.outcome = "error";
      entry.error = payload;
      return { ok: false, error: payload };
    }
  }
}
