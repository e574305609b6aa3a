// The realtime speech-to-text client: its own microphone stream, 16-bit PCM blocks sent as JSON
// over one WebSocket, and the service's messages turned into a few events. One client per start;
// it never reconnects. The socket address carries the token, so neither it nor a raw error
// object is ever logged.
import { createLogger, type Logger } from "../../app/core/logger.ts";
import { audioChunkMessage } from "./pcm.ts";
import { parseScribeText, type ScribeEvent } from "./scribe-messages.ts";
import { DEFAULT_SAMPLE_RATE, scribeUrl, type ScribeConfig } from "./scribe-url.ts";

export const SCRIPT_PROCESSOR_FRAMES = 4096;
export const NORMAL_CLOSE = 1000;
export const CLOSE_REASON = "Session ended";
const CONNECTING = 0;
const OPEN = 1;

export interface ScribeEnvironment {
  /** The service's origin ("wss://host"). */
  serviceUrl: string;
  getUserMedia?: (constraints: MediaStreamConstraints) => Promise<MediaStream>;
  createSocket?: (url: string) => WebSocket;
  createAudioContext?: (sampleRate: number) => AudioContext;
  logger?: Logger;
}

const defaultLog = createLogger("RealtimeScribe");

/** The text of an error, without anything that could carry the socket address. */
export function errorText(error: unknown): string {
  if (error instanceof Error) return error.name === "Error" ? error.message : `${error.name}: ${error.message}`;
  return typeof error === "string" ? error : "unknown error";
}

export class RealtimeScribe {
  private socket: WebSocket | null = null;
  private stream: MediaStream | null = null;
  private context: AudioContext | null = null;
  private source: MediaStreamAudioSourceNode | null = null;
  private processor: ScriptProcessorNode | null = null;
  private connected = false;
  private stopping = false;
  private readonly log: Logger;
  private readonly sampleRate: number;

  constructor(
    private readonly config: ScribeConfig,
    private readonly onEvent: (event: ScribeEvent) => void,
    private readonly env: ScribeEnvironment,
  ) {
    this.log = env.logger ?? defaultLog;
    this.sampleRate = config.sampleRate ?? DEFAULT_SAMPLE_RATE;
  }

  isConnected(): boolean {
    return this.connected;
  }

  /** Opens the microphone and the socket; fails when the microphone cannot be opened. */
  async start(deviceId?: string): Promise<void> {
    if (this.stopping) throw new Error("A stopped client is not started again");
    const getUserMedia = this.env.getUserMedia ?? ((constraints) => navigator.mediaDevices.getUserMedia(constraints));
    const stream = await getUserMedia({
      audio: {
        ...(deviceId ? { deviceId: { exact: deviceId } } : {}),
        sampleRate: { ideal: this.sampleRate },
        channelCount: 1,
        echoCancellation: true,
        noiseSuppression: true,
      },
    });
    // Stopped while the microphone was being opened: release it and open nothing.
    if (this.stopping) {
      for (const track of stream.getTracks()) track.stop();
      return;
    }
    this.stream = stream;
    try {
      this.openSocket();
    } catch (error) {
      this.stop();
      throw error;
    }
  }

  private openSocket(): void {
    const url = scribeUrl(this.env.serviceUrl, this.config);
    let socket: WebSocket;
    try {
      socket = this.env.createSocket ? this.env.createSocket(url) : new WebSocket(url);
    } catch {
      // The browser's message quotes the address, token and all.
      throw new Error("Could not open the speech-to-text socket");
    }
    this.socket = socket;
    socket.onopen = () => {
      if (this.stopping) return;
      this.connected = true;
      this.startStreaming();
    };
    socket.onmessage = (message: MessageEvent) => {
      if (typeof message.data !== "string") return;
      const parsed = parseScribeText(message.data);
      if (parsed.kind === "invalid-json") this.log.warn("Invalid JSON from scribe server");
      else if (parsed.kind === "event") this.onEvent(parsed.event);
    };
    socket.onerror = () => {
      this.log.warn("Speech-to-text socket error");
      this.onEvent({ type: "error", message: "WebSocket connection error" });
    };
    socket.onclose = (event: CloseEvent) => {
      this.connected = false;
      if (event.code === NORMAL_CLOSE || this.stopping) return;
      this.onEvent({ type: "error", message: `Connection closed: ${event.reason || event.code}` });
    };
  }

  private startStreaming(): void {
    if (!this.stream) return;
    const context = this.env.createAudioContext ? this.env.createAudioContext(this.sampleRate) : new AudioContext({ sampleRate: this.sampleRate });
    this.context = context;
    // Opened after an await, the context may start suspended under the autoplay rules.
    if (context.state === "suspended") {
      context.resume().catch((error: unknown) => this.log.warn(`Could not resume the audio context: ${errorText(error)}`));
    }
    const source = context.createMediaStreamSource(this.stream);
    const processor = context.createScriptProcessor(SCRIPT_PROCESSOR_FRAMES, 1, 1);
    processor.onaudioprocess = (event: AudioProcessingEvent) => {
      const socket = this.socket;
      if (!this.connected || !socket || socket.readyState !== OPEN) return;
      socket.send(audioChunkMessage(event.inputBuffer.getChannelData(0), this.sampleRate));
    };
    source.connect(processor);
    processor.connect(context.destination);
    this.source = source;
    this.processor = processor;
  }

  stop(): void {
    this.stopping = true;
    this.connected = false;
    if (this.processor) {
      this.processor.onaudioprocess = null;
      this.processor.disconnect();
    }
    this.source?.disconnect();
    this.processor = null;
    this.source = null;
    if (this.context) {
      this.context.close().catch(() => {});
      this.context = null;
    }
    for (const track of this.stream?.getTracks() ?? []) track.stop();
    this.stream = null;
    const socket = this.socket;
    this.socket = null;
    if (socket) {
      socket.onmessage = null;
      socket.onerror = null;
      if (socket.readyState === OPEN || socket.readyState === CONNECTING) socket.close(NORMAL_CLOSE, CLOSE_REASON);
    }
  }
}
