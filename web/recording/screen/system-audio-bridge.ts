// System audio from the desktop host for the browser engine: the host streams interleaved float
// samples as events, a queue absorbs the difference between their sizes and the processor's fixed
// buffers, and a script processor plays them into a Web Audio graph the engine records. The
// processor reaches the speakers only through a gain of 0, so nothing is heard twice.
import { createLogger } from "../../app/core/logger.ts";
import { call, HOST_EVENTS, listenToHost, type UnlistenFn } from "../../app/desktop/index.ts";
import { createLevelAnalyser } from "./level-analyser.ts";

const log = createLogger("ScreenRecord");

export const SYSTEM_AUDIO_CONFIG_TIMEOUT_MS = 5_000;
export const PROCESSOR_BUFFER_FRAMES = 4_096;
export const CONFIG_TIMEOUT_MESSAGE = "Timeout waiting for audio config";

export type SystemAudioBridgeResult = { ok: true; stream: MediaStream; analyserNode: AnalyserNode } | { ok: false; message: string };

export interface SystemAudioBridge {
  startSystemAudio(): Promise<SystemAudioBridgeResult>;
  stopSystemAudio(): Promise<void>;
  checkSystemAudioPermission(): Promise<boolean>;
  openSystemAudioSettings(): Promise<void>;
}

/** Interleaved samples waiting for the processor, taken from the front a buffer at a time. */
export class SampleQueue {
  private arrays: Float32Array[] = [];
  private count = 0;

  get length(): number {
    return this.count;
  }

  push(samples: ArrayLike<number>): void {
    if (samples.length === 0) return;
    this.arrays.push(samples instanceof Float32Array ? samples : Float32Array.from(samples));
    this.count += samples.length;
  }

  clear(): void {
    this.arrays = [];
    this.count = 0;
  }

  /** Exactly `wanted` samples from the front (a split array keeps its remainder), or null when fewer wait. */
  take(wanted: number): Float32Array | null {
    if (this.count < wanted) return null;
    const out = new Float32Array(wanted);
    let filled = 0;
    while (filled < wanted) {
      const head = this.arrays[0]!;
      const used = Math.min(head.length, wanted - filled);
      out.set(head.subarray(0, used), filled);
      filled += used;
      if (used === head.length) this.arrays.shift();
      else this.arrays[0] = head.subarray(used);
    }
    this.count -= wanted;
    return out;
  }
}

/** Fills each output channel from interleaved samples (silence without them); answers whether samples were used. */
export function fillOutput(queue: SampleQueue, outputs: Float32Array[]): boolean {
  const channels = outputs.length;
  const frames = outputs[0]?.length ?? 0;
  const samples = queue.take(frames * channels);
  for (let channel = 0; channel < channels; channel += 1) {
    const output = outputs[channel]!;
    if (!samples) {
      output.fill(0);
      continue;
    }
    for (let frame = 0; frame < frames; frame += 1) output[frame] = samples[frame * channels + channel] ?? 0;
  }
  return samples !== null;
}

const systemAudioConfig = (payload: unknown): { sampleRate: number; channels: number } | null => {
  if (payload === null || typeof payload !== "object") return null;
  const { sampleRate, channels } = payload as { sampleRate?: unknown; channels?: unknown };
  if (typeof sampleRate !== "number" || !(sampleRate > 0) || typeof channels !== "number" || !Number.isInteger(channels) || channels < 1) return null;
  return { sampleRate, channels };
};

const errorMessage = (error: unknown): string => (error instanceof Error ? error.message : typeof error === "string" ? error : JSON.stringify(error));

export interface SystemAudioBridgeOptions {
  configTimeoutMs?: number;
  makeContext?: (sampleRate: number) => AudioContext;
}

export function createSystemAudioBridge(options: SystemAudioBridgeOptions = {}): SystemAudioBridge {
  const timeoutMs = options.configTimeoutMs ?? SYSTEM_AUDIO_CONFIG_TIMEOUT_MS;
  const makeContext = options.makeContext ?? ((sampleRate: number) => new AudioContext({ sampleRate }));
  const queue = new SampleQueue();
  let context: AudioContext | null = null;
  let processor: ScriptProcessorNode | null = null;
  let unlistenData: UnlistenFn | null = null;

  const waitForConfig = () =>
    new Promise<{ sampleRate: number; channels: number }>((resolve, reject) => {
      let stop: UnlistenFn | null = null;
      const timer = setTimeout(() => {
        stop?.();
        reject(new Error(CONFIG_TIMEOUT_MESSAGE));
      }, timeoutMs);
      stop = listenToHost(HOST_EVENTS.systemAudioConfig, ({ payload }) => {
        const config = systemAudioConfig(payload);
        if (!config) return;
        clearTimeout(timer);
        stop?.();
        resolve(config);
      });
      if (!stop) {
        clearTimeout(timer);
        reject(new Error("System audio needs the desktop app"));
      }
    });

  const bridge: SystemAudioBridge = {
    async startSystemAudio() {
      try {
        // Listening first: the host announces the format as soon as its capture runs.
        const config = waitForConfig();
        config.catch(() => undefined);
        const started = await call("start_system_audio");
        if (!started.ok) throw started.error;
        const { sampleRate, channels } = await config;
        const audio = makeContext(sampleRate);
        context = audio;
        const node = audio.createScriptProcessor(PROCESSOR_BUFFER_FRAMES, 0, channels);
        processor = node;
        unlistenData = listenToHost(HOST_EVENTS.systemAudioData, ({ payload }) => {
          if (Array.isArray(payload)) queue.push(payload as number[]);
        });
        node.onaudioprocess = (event) => {
          const buffer = event.outputBuffer;
          fillOutput(queue, Array.from({ length: buffer.numberOfChannels }, (_, channel) => buffer.getChannelData(channel)));
        };
        const analyser = createLevelAnalyser(audio);
        const destination = audio.createMediaStreamDestination();
        node.connect(analyser);
        analyser.connect(destination);
        const silent = audio.createGain();
        silent.gain.value = 0;
        node.connect(silent);
        silent.connect(audio.destination);
        return { ok: true, stream: destination.stream, analyserNode: analyser };
      } catch (error) {
        const message = errorMessage(error);
        log.warn("Failed to start system audio:", message);
        return { ok: false, message };
      }
    },

    async stopSystemAudio() {
      await call("stop_system_audio");
      unlistenData?.();
      unlistenData = null;
      queue.clear();
      if (processor) {
        processor.onaudioprocess = null;
        processor.disconnect();
      }
      processor = null;
      const audio = context;
      context = null;
      if (audio && audio.state !== "closed") await audio.close().catch(() => undefined);
    },

    async checkSystemAudioPermission() {
      const outcome = await call("system_audio_permission_granted");
      if (!outcome.ok) throw outcome.error;
      return outcome.value;
    },

    async openSystemAudioSettings() {
      await call("open_screen_recording_settings");
    },
  };
  return bridge;
}
