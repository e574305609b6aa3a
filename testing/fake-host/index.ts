// The fake desktop host for browser tests: installs `window.__VT_DESKTOP__` in Playwright pages.
//   const host = await FakeDesktopHost.install(context);
//   await host.attach(page, { windowLabel: "main" });   // before page.goto
export { FakeDesktopHost, HOST_GLOBAL, type AttachOptions, type CommandLogEntry, type FakeHostOptions } from "./fake-desktop-host.ts";
export { FakeHostError, commandNotFound, mainWindowGuard } from "./host-error.ts";
export type { ChannelSender, CommandCall, CommandHandler } from "./command-table.ts";
export type { TokenPair } from "./keychain.ts";
export { FakeRecordingFiles, fixtureBytes, type ProbeStep, type RecordingCommandFault, type RecordingFileCommand } from "./recording-files.ts";
export { loadRecordingFileCases, type RecordingFileCase } from "./recording-file-cases.ts";
export { FakeFileSaves, WRITABLE_FOLDERS, type SaveDialogCall } from "./file-saves.ts";
export { FakeUpdater, type FakeAvailableUpdate } from "./updater.ts";
export {
  ALREADY_ACTIVE_TEXT,
  DEFAULT_CAPTURE_SOURCES,
  FakeScreenRecorder,
  MAX_UNACKNOWLEDGED_FRAMES,
  NO_RECORDING_TEXT,
  THUMBNAIL_DATA_URL,
  type FakeCaptureSource,
  type StartRefusal,
} from "./screen-recorder.ts";
export { FakeSystemAudio, SYSTEM_AUDIO_CHANNELS, SYSTEM_AUDIO_SAMPLE_RATE, toneSamples } from "./system-audio.ts";
