// The calling window and its web view, and other web-view windows by label. Every operation is a
// framework command that names the window it acts on; the capability table decides which
// windows may call which.
import { listen, type UnlistenFn } from "./events.ts";
import { desktopHost, NO_DESKTOP_HOST, pluginInvoke } from "./invoke.ts";

/** Sent by the host to a window's own page when its size changes. */
export const WINDOW_RESIZED_EVENT = "window://resized";
/** Sent by the host to a window's own page when the user or a command asks it to close. */
export const WINDOW_CLOSE_REQUESTED_EVENT = "window://close-requested";

export interface WindowSize {
  width: number;
  height: number;
}

export class DesktopWindow {
  constructor(readonly label: string) {}

  #call<T>(command: string, args: Record<string, unknown> = {}): Promise<T> {
    return pluginInvoke<T>("window", command, { label: this.label, ...args });
  }

  minimize = () => this.#call<void>("minimize");
  toggleMaximize = () => this.#call<void>("toggle_maximize");
  close = () => this.#call<void>("close");
  /** Closes the window without a close request (pop-outs closing themselves). */
  destroy = () => this.#call<void>("destroy");
  setFocus = () => this.#call<void>("set_focus");
  /** Moves the window with the pointer button held now. */
  startDragging = () => this.#call<void>("start_dragging");
  isMaximized = () => this.#call<boolean>("is_maximized");
  isMinimized = () => this.#call<boolean>("is_minimized");
  isFullscreen = () => this.#call<boolean>("is_fullscreen");
  isDecorated = () => this.#call<boolean>("is_decorated");
  isFocused = () => this.#call<boolean>("is_focused");
  title = () => this.#call<string>("title");
  innerSize = () => this.#call<WindowSize>("inner_size");
  scaleFactor = () => this.#call<number>("scale_factor");

  /**
   * Runs `handler` when this window is asked to close (its close button, Ctrl+W, or close()).
   * The host closes the window once the handler has settled, even when it failed. Only the
   * window's own page hears the request.
   */
  async onCloseRequested(handler: () => void | Promise<void>): Promise<UnlistenFn> {
    if (this.label !== currentLabel()) throw new Error(`Only the page of window ${this.label} can handle its close request`);
    return listen(WINDOW_CLOSE_REQUESTED_EVENT, () => handler());
  }

  /** Calls `handler` whenever this window is resized; only the window's own page hears it. */
  onResized(handler: (size: WindowSize) => void): Promise<UnlistenFn> {
    return listen<WindowSize>(WINDOW_RESIZED_EVENT, (e) => handler(e.payload));
  }
}

export class DesktopWebview {
  constructor(readonly label: string) {}

  /** The web view's zoom factor, 1 for 100 %. */
  setZoom(factor: number): Promise<void> {
    return pluginInvoke<void>("webview", "set_webview_zoom", { label: this.label, value: factor });
  }
}

export interface WebviewWindowOptions {
  /** A path of the interface, e.g. "/popout/s1/notes". */
  url: string;
  title?: string;
  width?: number;
  height?: number;
  minWidth?: number;
  minHeight?: number;
  resizable?: boolean;
  focus?: boolean;
  dragDropEnabled?: boolean;
  zoomHotkeysEnabled?: boolean;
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
    await pluginInvoke<void>("webview", "create_webview_window", { options: { ...options, label } });
    return new WebviewWindow(label);
  }

  static async getAll(): Promise<WebviewWindow[]> {
    const labels = await pluginInvoke<string[]>("window", "get_all_windows");
    return labels.map((label) => new WebviewWindow(label));
  }

  static async getByLabel(label: string): Promise<WebviewWindow | null> {
    const labels = await pluginInvoke<string[]>("window", "get_all_windows");
    return labels.includes(label) ? new WebviewWindow(label) : null;
  }
}

function currentLabel(): string {
  const host = desktopHost();
  if (!host) throw new Error(NO_DESKTOP_HOST);
  return host.windowLabel;
}

/** This page's window. Throws outside the desktop host. */
export const getCurrentWindow = (): WebviewWindow => new WebviewWindow(currentLabel());
/** This page's web view. Throws outside the desktop host. */
export const getCurrentWebview = (): DesktopWebview => new DesktopWebview(currentLabel());
