// The one door to the desktop host. Only this folder touches window.__VT_DESKTOP__: `call` for
// every command (typed by HostCommands, answering an outcome and never throwing), HOST_EVENTS
// and listenToHost for events, and on top of them the windows, the application's identity and the
// plugins (which reject with the host's error). Feature wrappers that fall back quietly in a
// browser live beside their features and go through `call`.
export { HOST_GLOBAL, findDesktopHost, hasDesktopHost, type HostPlatform, type VtDesktopHost } from "./host-global.ts";
export { call, hostError, NO_DESKTOP_HOST, valueOrThrow, type NativeOutcome } from "./call.ts";
export {
  HOST_COMMAND_TABLE,
  type audioInputDeviceSchema,
  type availableUpdateSchema,
  type captureSourceSchema,
  type deleteAllOutcomeSchema,
  type finishScreenRecordingOutcomeSchema,
  type probeRecordingOutcomeSchema,
  type recordingFileInfoSchema, type StartScreenRecordingOptions, type ArgsOf, type HostArgs, type HostCommandName, type HostCommands, type ResultOf } from "./host-commands.ts";
export { isDesktopNonMac, isDesktopShell } from "./shell-flags.ts";
export { Channel } from "./channel.ts";
export { currentWindowLabel, emit, emitTo, HOST_EVENTS, listen, listenToHost, once, type DesktopEvent, type UnlistenFn } from "./events.ts";
export {
  DesktopWebview,
  DesktopWindow,
  getCurrentWebview,
  getCurrentWindow,
  WebviewWindow,
  type WebviewWindowOptions,
  type WindowSize,
} from "./window.ts";
export { getIdentifier, getName, getVersion } from "./app-info.ts";
export * from "./plugins.ts";
