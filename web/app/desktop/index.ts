// The desktop host, for the screens: commands, channels, events, windows and web views, the
// application's identity and the plugins. Everything here wraps window.__VT_DESKTOP__ and rejects
// outside the desktop host; app/bridges/ holds the wrappers that fall back quietly in a browser.
export { HOST_GLOBAL, findDesktopHost, type VtDesktopHost, type HostPlatform } from "./host-global.ts";
export { desktopHost, invoke, isDesktopHost, NO_DESKTOP_HOST, pluginInvoke, type InvokeArgs } from "./invoke.ts";
export { Channel } from "./channel.ts";
export { emit, emitTo, listen, once, type DesktopEvent, type UnlistenFn } from "./events.ts";
export {
  DesktopWebview,
  DesktopWindow,
  getCurrentWebview,
  getCurrentWindow,
  WebviewWindow,
  WINDOW_CLOSE_REQUESTED_EVENT,
  WINDOW_RESIZED_EVENT,
  type WebviewWindowOptions,
  type WindowSize,
} from "./window.ts";
export { getIdentifier, getName, getVersion } from "./app-info.ts";
export * from "./plugins.ts";
