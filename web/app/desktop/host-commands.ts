// Every host command the interface calls, by name: its argument record and a zod schema for its
// answer. `call` (call.ts) checks each answer against its schema, and the fake host's handler
// table is keyed by the same names, so screens, fake and tests cannot drift apart. Framework and
// plugin commands are "plugin:<plugin>|<command>"; the application's own are snake_case.
import { z } from "zod";

/** A command argument: JSON values, and channels (which serialise as their id, see channel.ts). */
export type HostArgs = object;

interface Row<A extends HostArgs | undefined, S extends z.ZodType> {
  readonly result: S;
  /** Type only: the argument record (undefined for a command without one). */
  readonly args?: A;
}

/** A row of the table: `command<Args>()(resultSchema)`. */
const command =
  <A extends HostArgs | undefined = undefined>() =>
  <S extends z.ZodType>(result: S): Row<A, S> => ({ result });

const nothing = z.null();

export const recordingFileInfoSchema = z.object({
  recordingId: z.string(),
  fileSizeBytes: z.number().int().nonnegative(),
  modifiedMs: z.number().int().nonnegative(),
});
export const deleteAllOutcomeSchema = z.object({ deferredRecordingIds: z.array(z.string()) });
const count = z.number().int().nonnegative();
export const probeRecordingOutcomeSchema = z.object({ durationMs: count.nullable(), fileSizeBytes: count });
export const finishScreenRecordingOutcomeSchema = z.object({
  recordingId: z.string(),
  durationMs: count,
  fileSizeBytes: count,
  sizeUnknown: z.boolean().default(false),
  droppedVideoFrames: count.default(0),
  droppedSystemAudioBuffers: count.default(0),
  droppedMicrophoneBuffers: count.default(0),
});
export const captureSourceSchema = z.object({
  id: z.string(),
  name: z.string(),
  sourceType: z.enum(["screen", "window"]),
  thumbnail: z.string().nullable(),
  width: count,
  height: count,
  screenNumber: z.number().int().positive().optional(),
  isPrimary: z.boolean().optional(),
});
export const audioInputDeviceSchema = z.object({ uid: z.string(), name: z.string() });
export const keychainPairSchema = z.object({ accessToken: z.string(), refreshToken: z.string() });
export const windowSizeSchema = z.object({ width: z.number(), height: z.number() });
// A release without notes may come as null; the interface reads it as no text.
export const availableUpdateSchema = z.object({ version: z.string(), notes: z.string().nullish().transform((notes) => notes ?? "") });

type Label = { label: string };
/** What start_screen_recording records; `micDeviceUid` "" is the default microphone, null none. */
export interface StartScreenRecordingOptions {
  recordingId: string;
  sourceId: string;
  systemAudio: boolean;
  micDeviceUid: string | null;
  quality: "smaller" | "balanced" | "sharper";
}
/** A channel argument (channel.ts): it serialises as {"__vtChannel": id}. */
type ChannelArg = { toJSON(): { __vtChannel: number } };

export interface StoreOptions {
  defaults?: Record<string, unknown>;
  autoSave?: boolean | number;
}

export interface DialogFilter {
  name: string;
  extensions: string[];
}

export interface MessageOptions {
  title?: string;
  kind?: "info" | "warning" | "error";
  okLabel?: string;
  cancelLabel?: string;
}

export interface SaveDialogOptions {
  title?: string;
  defaultPath?: string;
  filters?: DialogFilter[];
}

export interface OpenDialogOptions extends SaveDialogOptions {
  multiple?: boolean;
  directory?: boolean;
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

export type BaseDirectory = "home" | "appData" | "appLog" | "temp" | "download" | "document" | "desktop";

type StoreRid = { rid: number };
const windowAction = command<Label>()(nothing);
const windowFlag = command<Label>()(z.boolean());

export const HOST_COMMAND_TABLE = {
  // ---- the application's own commands ----
  store_auth_tokens: command<{ accessToken: string; refreshToken: string }>()(nothing),
  load_auth_tokens: command()(keychainPairSchema.nullable()),
  clear_auth_tokens: command()(nothing),
  list_recording_files: command()(z.array(recordingFileInfoSchema)),
  delete_all_recording_files: command()(deleteAllOutcomeSchema),
  clear_log_files: command()(nothing),
  start_screen_recording: command<{ options: StartScreenRecordingOptions; preview: ChannelArg }>()(nothing),
  acknowledge_preview_frame: command()(nothing),
  set_screen_recording_preview_enabled: command<{ enabled: boolean }>()(nothing),
  pause_screen_recording: command()(nothing),
  resume_screen_recording: command()(nothing),
  cancel_screen_recording: command()(nothing),
  read_recording_chunk: command<{ recordingId: string; offset: number; length: number }>()(z.instanceof(ArrayBuffer)),
  probe_recording: command<{ recordingId: string; skipDuration: boolean }>()(probeRecordingOutcomeSchema),
  delete_recording_file: command<{ recordingId: string }>()(nothing),
  sweep_stale_recordings: command<{ keepRecordingIds: string[] }>()(count),
  screen_recording_active: command()(z.string().nullable()),
  screen_recording_elapsed_ms: command()(z.number().finite().nonnegative()),
  finish_screen_recording: command()(finishScreenRecordingOutcomeSchema),
  list_capture_sources: command()(z.array(captureSourceSchema)),
  list_audio_input_devices: command()(z.array(audioInputDeviceSchema)),
  set_recording_active: command<{ active: boolean }>()(nothing),
  system_audio_permission_granted: command()(z.boolean()),
  open_screen_recording_settings: command()(nothing),
  start_system_audio: command()(nothing),
  stop_system_audio: command()(nothing),
  check_for_update: command()(availableUpdateSchema.nullable()),
  install_update: command()(nothing),
  // A pop-out's request to the main window; the host stamps the caller's label into the payload.
  popout_emit: command<{ event: string; payload: unknown }>()(nothing),

  // ---- application identity ----
  "plugin:app|name": command()(z.string()),
  "plugin:app|version": command()(z.string()),
  "plugin:app|identifier": command()(z.string()),

  // ---- events between windows ----
  "plugin:event|emit": command<{ event: string; payload: unknown }>()(nothing),
  "plugin:event|emit_to": command<{ target: string; event: string; payload: unknown }>()(nothing),

  // ---- windows and web views; each names the window it acts on ----
  "plugin:window|minimize": windowAction,
  "plugin:window|toggle_maximize": windowAction,
  "plugin:window|close": windowAction,
  "plugin:window|destroy": windowAction,
  "plugin:window|set_focus": windowAction,
  "plugin:window|start_dragging": windowAction,
  "plugin:window|is_maximized": windowFlag,
  "plugin:window|is_minimized": windowFlag,
  "plugin:window|is_fullscreen": windowFlag,
  "plugin:window|is_decorated": windowFlag,
  "plugin:window|is_focused": windowFlag,
  "plugin:window|title": command<Label>()(z.string()),
  "plugin:window|inner_size": command<Label>()(windowSizeSchema),
  "plugin:window|scale_factor": command<Label>()(z.number()),
  "plugin:window|get_all_windows": command()(z.array(z.string())),
  // The factor as `value` for a named web view, or as `scaleFactor` for the caller's own.
  "plugin:webview|set_webview_zoom": command<(Label & { value: number }) | { scaleFactor: number }>()(nothing),
  "plugin:webview|create_webview_window": command<{ options: WebviewWindowOptions & Label }>()(nothing),

  // ---- opener ----
  "plugin:opener|open_url": command<{ url: string }>()(nothing),
  "plugin:opener|reveal_item_in_dir": command<{ path: string }>()(nothing),

  // ---- key-value store: JSON files in the application's data folder ----
  "plugin:store|load": command<{ path: string; options?: StoreOptions }>()(z.number()),
  "plugin:store|get_store": command<{ path: string }>()(z.number().nullable()),
  "plugin:store|get": command<StoreRid & { key: string }>()(z.tuple([z.unknown(), z.boolean()])),
  "plugin:store|set": command<StoreRid & { key: string; value: unknown }>()(nothing),
  "plugin:store|has": command<StoreRid & { key: string }>()(z.boolean()),
  "plugin:store|delete": command<StoreRid & { key: string }>()(z.boolean()),
  "plugin:store|clear": command<StoreRid>()(nothing),
  "plugin:store|reset": command<StoreRid>()(nothing),
  "plugin:store|keys": command<StoreRid>()(z.array(z.string())),
  "plugin:store|values": command<StoreRid>()(z.array(z.unknown())),
  "plugin:store|entries": command<StoreRid>()(z.array(z.tuple([z.string(), z.unknown()]))),
  "plugin:store|length": command<StoreRid>()(z.number()),
  "plugin:store|reload": command<StoreRid>()(nothing),
  "plugin:store|save": command<StoreRid>()(nothing),

  // ---- dialogs ----
  "plugin:dialog|message": command<MessageOptions & { message: string; buttons: "Ok" | "YesNo" | "OkCancel" }>()(z.string()),
  "plugin:dialog|save": command<SaveDialogOptions>()(z.string().nullable()),
  "plugin:dialog|open": command<OpenDialogOptions>()(z.union([z.string(), z.array(z.string())]).nullable()),

  // ---- file access: writes below Downloads, Documents and Desktop ----
  "plugin:fs|write_file": command<{ path: string; data: string; options: { append?: boolean } }>()(nothing),

  // ---- deep links: the links that started or reached the application ----
  "plugin:deep-link|get_current": command()(z.array(z.unknown()).nullable()),

  // ---- paths ----
  "plugin:path|resolve_directory": command<{ directory: BaseDirectory; path: string | null }>()(z.string()),
  "plugin:path|join": command<{ paths: string[] }>()(z.string()),
} as const;

type Table = typeof HOST_COMMAND_TABLE;

/** Command name → its argument record and its answer. */
export type HostCommands = {
  [K in keyof Table]: {
    args: Table[K] extends Row<infer A, z.ZodType> ? A : never;
    result: z.infer<Table[K]["result"]>;
  };
};

export type HostCommandName = keyof HostCommands;
export type ArgsOf<K extends HostCommandName> = HostCommands[K]["args"];
export type ResultOf<K extends HostCommandName> = HostCommands[K]["result"];
/** The rest parameters of a call: nothing for a command without arguments. */
export type ArgsParam<K extends HostCommandName> = undefined extends ArgsOf<K> ? [args?: ArgsOf<K>] : [args: ArgsOf<K>];
