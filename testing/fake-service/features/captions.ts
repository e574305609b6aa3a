// Live captions: the token route of the API and, on the same HTTP server, a stand-in for the
// realtime speech-to-text socket (/v1/speech-to-text/realtime). Each connection is checked (a
// live token, the path, the query keys in their order), every audio chunk is validated into the
// connection's log, and a script or control requests decide what the socket sends: the session
// start (at once, late or never), partial and committed transcripts, errors, text that is not
// JSON, and closes.
import { randomBytes } from "node:crypto";
import type { IncomingMessage } from "node:http";
import type { Duplex } from "node:stream";
import { WebSocketServer, type WebSocket } from "ws";
import type { Feature } from "../feature.ts";
import { fail, ok, type ApiAnswer } from "../http-types.ts";
import type { FakeState } from "../state.ts";

export const STT_PATH = "/v1/speech-to-text/realtime";
export const PCM_CHUNK_BYTES = 8192;
export const STT_SAMPLE_RATE = 16_000;
const CHUNK_KEYS = "message_type,audio_base_64,sample_rate";
const MAX_LOG_ENTRIES = 5_000;

/** When the socket sends "session_started": at once, after a delay (ms), or never. */
export type SessionStartMode = "immediate" | "never" | { delayMs: number };

/** One thing the socket does: send a JSON message, send raw text, or close. */
export interface SocketAction {
  send?: unknown;
  raw?: string;
  close?: { code: number; reason?: string };
}

export interface ScriptStep extends SocketAction {
  /** Milliseconds after the connection opened. */
  afterMs: number;
}

export interface CaptionScript {
  sessionStarted: SessionStartMode;
  steps: ScriptStep[];
}

export type SocketLogEntry =
  | { at: number; kind: "open" }
  | { at: number; kind: "chunk"; valid: boolean; problems: string[]; keys: string[]; bytes: number | null; sampleRate: unknown }
  | { at: number; kind: "sent"; text: string }
  | { at: number; kind: "close"; by: "client" | "server"; code: number; reason: string };

export interface SttConnection {
  id: number;
  token: string;
  /** The query as sent, in its order. */
  query: [string, string][];
  open: boolean;
  chunks: number;
  validChunks: number;
  log: SocketLogEntry[];
}

export interface RejectedConnection {
  at: number;
  reason: string;
}

interface CaptionsData {
  /** Issued tokens; a token is spent by the connection that uses it. */
  tokens: Map<string, { userId: string; spent: boolean }>;
  issued: string[];
  script: CaptionScript;
  connections: SttConnection[];
  rejected: RejectedConnection[];
  sockets: Map<number, WebSocket>;
  timers: Map<number, ReturnType<typeof setTimeout>[]>;
  server: WebSocketServer;
}

const DEFAULT_SCRIPT: CaptionScript = { sessionStarted: "immediate", steps: [] };

export const captionsData = (state: FakeState) =>
  state.feature<CaptionsData>("captions", () => ({
    tokens: new Map(),
    issued: [],
    script: DEFAULT_SCRIPT,
    connections: [],
    rejected: [],
    sockets: new Map(),
    timers: new Map(),
    server: new WebSocketServer({ noServer: true }),
  }));

/** What is wrong with the query: keys and values in the order the service reads them. */
export function queryProblems(query: [string, string][]): string[] {
  const problems: string[] = [];
  const expected: [string, (value: string) => boolean][] = [
    ["token", (value) => value !== ""],
    ["include_timestamps", (value) => value === "true"],
    ["audio_format", (value) => value === `pcm_${STT_SAMPLE_RATE}`],
    ["commit_strategy", (value) => value === "vad" || value === "manual"],
  ];
  const rest = [...query];
  for (const [key, check] of expected) {
    const item = rest.shift();
    if (!item || item[0] !== key) problems.push(`expected ${key} next, got ${item ? item[0] : "nothing"}`);
    else if (!check(item[1])) problems.push(`bad ${key} "${item[1]}"`);
  }
  const optional = ["language_code", "vad_silence_threshold_secs"];
  for (const [key, value] of rest) {
    const at = optional.indexOf(key);
    if (at === -1) problems.push(`unexpected key ${key} or out of order`);
    else if (value === "") problems.push(`empty ${key}`);
    else if (key === "vad_silence_threshold_secs" && !Number.isFinite(Number(value))) problems.push(`bad ${key} "${value}"`);
    optional.splice(0, at + 1);
  }
  return problems;
}

/** Checks one client frame against the audio chunk's shape. */
export function checkChunk(text: string): Omit<Extract<SocketLogEntry, { kind: "chunk" }>, "at" | "kind"> {
  let message: unknown;
  try {
    message = JSON.parse(text);
  } catch {
    return { valid: false, problems: ["not JSON"], keys: [], bytes: null, sampleRate: null };
  }
  if (typeof message !== "object" || message === null || Array.isArray(message)) {
    return { valid: false, problems: ["not an object"], keys: [], bytes: null, sampleRate: null };
  }
  const record = message as Record<string, unknown>;
  const keys = Object.keys(record);
  const problems: string[] = [];
  if (keys.join(",") !== CHUNK_KEYS) problems.push(`keys ${keys.join(",")}`);
  if (record.message_type !== "input_audio_chunk") problems.push(`message_type ${String(record.message_type)}`);
  if (record.sample_rate !== STT_SAMPLE_RATE) problems.push(`sample_rate ${String(record.sample_rate)}`);
  let bytes: number | null = null;
  if (typeof record.audio_base_64 !== "string") problems.push("audio_base_64 is not text");
  else {
    const decoded = Buffer.from(record.audio_base_64, "base64");
    bytes = decoded.length;
    if (decoded.toString("base64") !== record.audio_base_64) problems.push("audio_base_64 is not base64");
    if (bytes !== PCM_CHUNK_BYTES) problems.push(`${bytes} bytes`);
  }
  return { valid: problems.length === 0, problems, keys, bytes, sampleRate: record.sample_rate };
}

function addLog(connection: SttConnection, entry: SocketLogEntry): void {
  if (connection.log.length < MAX_LOG_ENTRIES) connection.log.push(entry);
}

/** Acts on the connection; answers the wall-clock time (ms, sub-millisecond) taken just before a frame went out, else null. */
function perform(data: CaptionsData, connection: SttConnection, action: SocketAction): number | null {
  const socket = data.sockets.get(connection.id);
  if (!socket || !connection.open) return null;
  const text = action.raw ?? (action.send !== undefined ? JSON.stringify(action.send) : null);
  let sentAt: number | null = null;
  if (text !== null) {
    sentAt = performance.timeOrigin + performance.now();
    socket.send(text);
    addLog(connection, { at: Date.now(), kind: "sent", text });
  }
  if (action.close) {
    const reason = action.close.reason ?? "";
    addLog(connection, { at: Date.now(), kind: "close", by: "server", code: action.close.code, reason });
    connection.open = false;
    socket.close(action.close.code, reason);
  }
  return sentAt;
}

function accept(data: CaptionsData, socket: WebSocket, token: string, query: [string, string][]): void {
  const connection: SttConnection = { id: data.connections.length + 1, token, query, open: true, chunks: 0, validChunks: 0, log: [] };
  data.connections.push(connection);
  data.sockets.set(connection.id, socket);
  addLog(connection, { at: Date.now(), kind: "open" });
  const timers: ReturnType<typeof setTimeout>[] = [];
  data.timers.set(connection.id, timers);
  const started = { send: { message_type: "session_started", session_id: `stt-session-${connection.id}` } };
  const { sessionStarted, steps } = data.script;
  if (sessionStarted === "immediate") perform(data, connection, started);
  else if (sessionStarted !== "never") timers.push(setTimeout(() => perform(data, connection, started), sessionStarted.delayMs));
  for (const step of steps) timers.push(setTimeout(() => perform(data, connection, step), step.afterMs));

  socket.on("message", (raw, isBinary) => {
    const text = isBinary ? "" : raw.toString();
    connection.chunks += 1;
    const checked = checkChunk(text);
    if (checked.valid) connection.validChunks += 1;
    addLog(connection, { at: Date.now(), kind: "chunk", ...checked });
  });
  socket.on("close", (code, reason) => {
    for (const timer of timers) clearTimeout(timer);
    data.sockets.delete(connection.id);
    if (connection.open) {
      connection.open = false;
      addLog(connection, { at: Date.now(), kind: "close", by: "client", code, reason: reason.toString() });
    }
  });
}

function reject(data: CaptionsData, socket: Duplex, status: number, reason: string): true {
  data.rejected.push({ at: Date.now(), reason });
  socket.end(`HTTP/1.1 ${status} ${status === 401 ? "Unauthorized" : "Bad Request"}\r\nConnection: close\r\nContent-Type: text/plain\r\n\r\n${reason}\n`);
  return true;
}

/** Answers a WebSocket upgrade on the speech-to-text path; false for any other path. */
export function upgradeSpeechToText(state: FakeState, request: IncomingMessage, socket: Duplex, head: Buffer): boolean {
  const url = new URL(request.url ?? "/", "http://fake-service.invalid");
  if (url.pathname !== STT_PATH) return false;
  const data = captionsData(state);
  const query = [...url.searchParams.entries()];
  const problems = queryProblems(query);
  if (problems.length > 0) return reject(data, socket, 400, problems.join("; "));
  const token = url.searchParams.get("token")!;
  const grant = data.tokens.get(token);
  if (!grant || grant.spent) return reject(data, socket, 401, grant ? "token already used" : "unknown token");
  grant.spent = true;
  data.server.handleUpgrade(request, socket, head, (ws) => accept(data, ws, token, query));
  return true;
}

/** The steering of the speech-to-text socket, for tests in this process and the control route. */
export function captionsControl(state: FakeState) {
  const data = captionsData(state);
  const latestOpen = () => [...data.connections].reverse().find((connection) => connection.open);
  const injectTimed = (action: SocketAction, connectionId?: number): number | null | undefined => {
    const connection = connectionId === undefined ? latestOpen() : data.connections.find((item) => item.id === connectionId && item.open);
    if (!connection) return undefined;
    return perform(data, connection, action);
  };
  return {
    setScript(script: Partial<CaptionScript>): void {
      data.script = { ...DEFAULT_SCRIPT, ...script };
    },
    /** Acts on one open connection (default: the newest); false when there is none. */
    inject: (action: SocketAction, connectionId?: number): boolean => injectTimed(action, connectionId) !== undefined,
    /** As inject; answers the time a frame went out (null when the action sends none), or undefined without an open connection. */
    injectTimed,
    log: () => ({ issuedTokens: [...data.issued], connections: data.connections, rejected: data.rejected }),
  };
}

function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}

//   POST /__control/captions/script   CaptionScript: what each new connection does
//   POST /__control/captions/inject   SocketAction (+ connection id): act on an open connection now
//   GET  /__control/captions/log      issued tokens, connections with their logs, rejections
export function captionsControlRoute(state: FakeState, method: string, path: string, body: unknown): ApiAnswer | undefined {
  if (!path.startsWith("/__control/captions/")) return undefined;
  const control = captionsControl(state);
  const input = isRecord(body) ? body : {};
  switch (`${method} ${path}`) {
    case "POST /__control/captions/script":
      control.setScript(input as Partial<CaptionScript>);
      return ok(null);
    case "POST /__control/captions/inject": {
      const id = typeof input.connection === "number" ? input.connection : undefined;
      return control.inject(input as SocketAction, id) ? ok(null) : fail(404, "No open speech-to-text connection");
    }
    case "GET /__control/captions/log":
      return ok(control.log());
  }
  return fail(404, `No control route ${method} ${path}`);
}

export const captionsFeature: Feature = {
  name: "captions",
  routes(table, service) {
    table.get("/self/tokens/live-captioning", (request) => {
      const user = service.requireUser(request);
      const data = captionsData(service.state);
      const token = `stt_${randomBytes(18).toString("base64url")}`;
      data.tokens.set(token, { userId: user.id, spent: false });
      data.issued.push(token);
      return ok({ token });
    });
  },
  upgrade: (request, socket, head, service) => upgradeSpeechToText(service.state, request, socket, head),
  control: (method, path, body, service) => captionsControlRoute(service.state, method, path, body),
};
