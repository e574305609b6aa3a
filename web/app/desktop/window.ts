// The calling window and its web view, and other web-view windows by label. Every operation is a
// framework command that names the window it acts on; the capability table decides which
// windows may call which. The operations reject with the host's error.
import { call, NO_DESKTOP_HOST, valueOrThrow } from "./call.ts";
import { HOST_EVENTS, listen, type UnlistenFn } from "./events.ts";
import type { ArgsParam, ResultOf, WebviewWindowOptions } from "./host-commands.ts";
import { findDesktopHost } from "./host-global.ts";

export type { WebviewWindowOptions } from "./host-commands.ts";

export interface WindowSize {
  width: number;
  height: number;
}

type LabelledCommand =
  | "plugin:window|minimize"
  | "plugin:window|toggle_maximize"
  | "plugin:window|close"
  | "plugin:window|destroy"
  | "plugin:window|set_focus"
  | "plugin:window|start_dragging"
  | "plugin:window|is_maximized"
  | "plugin:window|is_minimized"
  | "plugin:window|is_fullscreen"
  | "plugin:window|is_decorated"
  | "plugin:window|is_focused"
  | "plugin:window|title"
  | "plugin:window|inner_size"
  | "plugin:window|scale_factor";

export class DesktopWindow {
  constructor(readonly label: string) {}

  async #call<K extends LabelledCommand>(cmd: K): Promise<ResultOf<K>> {
    return valueOrThrow(await call(cmd, ...([{ label: this.label }] as unknown as ArgsParam<K>)));
  }

  minimize = async () => void (await this.#call("plugin:window|minimize"));
  toggleMaximize = async () => void (await this.#call("plugin:window|toggle_maximize"));
  close = async () => void (await this.#call("plugin:window|close"));
  /** Closes the window without a close request (pop-outs closing themselves). */
  destroy = async () => void (await this.#call("plugin:window|destroy"));
  setFocus = async () => void (await this.#call("plugin:window|set_focus"));
  /** Moves the window with the pointer button held now. */
  startDragging = async () => void (await this.#call("plugin:window|start_dragging"));
  isMaximized = () => this.#call("plugin:window|is_maximized");
  isMinimized = () => this.#call("plugin:window|is_minimized");
  isFullscreen = () => this.#call("plugin:window|is_fullscreen");
  isDecorated = () => this.#call("plugin:window|is_decorated");
  isFocused = () => this.#call("plugin:window|is_focused");
  title = () => this.#call("plugin:window|title");
  innerSize = () => this.#call("plugin:window|inner_size");
  scaleFactor = () => this.#call("plugin:window|scale_factor");

  /**
   * Runs `handler` when this window is asked to close (its close button, Ctrl+W, or close()).
   * The host closes the window once the handler has settled, even when it failed. Only the
   * window's own page hears the request.
   */
  async onCloseRequested(handler: () => void | Promise<void>): Promise<UnlistenFn> {
    if (this.label !== currentLabel()) throw new Error(`Only the page of window ${this.label} can handle its close request`);
    return listen(HOST_EVENTS.windowCloseRequested, () => handler());
  }

  /** Calls `handler` whenever this window is resized; only the window's own page hears it. */
  onResized(handler: (size: WindowSize) => void): Promise<UnlistenFn> {
    return listen<WindowSize>(HOST_EVENTS.windowResized, (e) => handler(e.payload));
  }
}

export class DesktopWebview {
  constructor(readonly label: string) {}

  /** The web view's zoom factor, 1 for 100 %. */
  async setZoom(factor: number): Promise<void> {
    valueOrThrow(await call("plugin:webview|set_webview_zoom", { label: this.label, value: factor }));
  }
}

/** A window with a web view of the interface, addressed by its label. */
export class WebviewWindow extends DesktopWindow {
  readonly webview: DesktopWebview;

  constructor(label: string) {
    super(label);
    this.webview = new DesktopWebview(label);
  }

  /** Opens a new window; rejects when the label is taken or the caller may not open windows. */
  static async create(label: string, options: WebviewWindowOptions): Promise<WebviewWindow> {
    valueOrThrow(await call("plugin:webview|create_webview_window", { options: { ...options, label } }));
    return new WebviewWindow(label);
  }

  static async getAll(): Promise<WebviewWindow[]> {
    const labels = valueOrThrow(await call("plugin:window|get_all_windows"));
    return labels.map((label) => new WebviewWindow(label));
  }

  static async getByLabel(label: string): Promise<WebviewWindow | null> {
    const labels = valueOrThrow(await call("plugin:window|get_all_windows"));
    return labels.includes(label) ? new WebviewWindow(label) : null;
  }
}

function currentLabel(): string {
  const host = findDesktopHost();
  if (!host) throw new Error(NO_DESKTOP_HOST);
  return host.windowLabel;
}

/** This page's window. Throws outside the desktop host. */
export const getCurrentWindow = (): WebviewWindow => new WebviewWindow(currentLabel());
/** This page's web view. Throws outside the desktop host. */
export const getCurrentWebview = (): DesktopWebview => new DesktopWebview(currentLabel());
