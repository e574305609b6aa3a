// The orb's numbers outside WebGL: the seeded phase generator, the target volumes and the
// per-frame update of the shader inputs.

/** Seeded 32-bit generator: each draw is a number in [0, 1). */
export function seededRandom(seed: number): () => number {
  let state = seed >>> 0;
  return () => {
    state = (state + 0x9e3779b9) >>> 0;
    let t = state ^ (state >>> 16);
    t = Math.imul(t, 0x21f0aaad);
    t ^= t >>> 15;
    t = Math.imul(t, 0x735a2d97);
    return ((t ^ (t >>> 15)) >>> 0) / 4294967296;
  };
}

/** The seven petal phases of a seed. */
export function petalOffsets(seed: number): number[] {
  const next = seededRandom(seed);
  return Array.from({ length: 7 }, () => next() * Math.PI * 2);
}

export type AgentState = "thinking" | "listening" | "talking" | null | undefined;

const clampVolume = (value: unknown): number => (typeof value === "number" && Number.isFinite(value) ? Math.min(1, Math.max(0, value)) : 0);

/** Auto mode's input and output targets at animation time `time` (the shader's uTime). */
export function autoVolumes(state: AgentState, time: number): { input: number; output: number } {
  const t = time * 2;
  switch (state) {
    case "listening":
      return { input: clampVolume(0.55 + 0.35 * Math.sin(3.2 * t)), output: 0.45 };
    case "talking":
      return { input: clampVolume(0.65 + 0.22 * Math.sin(4.8 * t)), output: clampVolume(0.75 + 0.22 * Math.sin(3.6 * t)) };
    case "thinking":
      return {
        input: clampVolume(0.38 + 0.07 * Math.sin(0.7 * t) + 0.05 * Math.sin(2.1 * t) * Math.sin(0.37 * t + 1.2)),
        output: clampVolume(0.48 + 0.12 * Math.sin(1.05 * t + 0.6)),
      };
    default:
      return { input: 0, output: 0.3 };
  }
}

export interface VolumeSource {
  manual?: unknown;
  ref?: { current: number } | null;
  get?: (() => number) | null;
}

/** Manual mode's target: the first given of the manual value, the reference, the getter. */
export function manualVolume(source: VolumeSource): number {
  if (source.manual !== undefined && source.manual !== null) return clampVolume(source.manual);
  if (source.ref) return clampVolume(source.ref.current);
  if (source.get) {
    try {
      return clampVolume(source.get());
    } catch {
      return 0;
    }
  }
  return 0;
}

export interface Rgb {
  r: number;
  g: number;
  b: number;
}

/** The shader inputs the frame changes, and the smoothed values behind them. */
export interface OrbFrameState {
  uTime: number;
  uAnimation: number;
  uOpacity: number;
  uInputVolume: number;
  uOutputVolume: number;
  speed: number;
  color1: Rgb;
  color2: Rgb;
}

export const initialFrameState = (color1: Rgb, color2: Rgb): OrbFrameState => ({ uTime: 0, uAnimation: 0.1, uOpacity: 0, uInputVolume: 0, uOutputVolume: 0, speed: 0.1, color1: { ...color1 }, color2: { ...color2 } });

const toward = (from: number, to: number, share: number) => from + (to - from) * share;
const towardRgb = (from: Rgb, to: Rgb, share: number): Rgb => ({ r: toward(from.r, to.r, share), g: toward(from.g, to.g, share), b: toward(from.b, to.b, share) });

export interface FrameInputs {
  delta: number;
  reducedMotion: boolean;
  targetColor1: Rgb;
  targetColor2: Rgb;
  /** The target volumes at this frame (auto or manual). */
  targets(time: number): { input: number; output: number };
}

/** One frame: a new state from the last one. Under reduced motion nothing moves. */
export function stepFrame(state: OrbFrameState, inputs: FrameInputs): OrbFrameState {
  if (inputs.reducedMotion) return { ...state, uOpacity: 1, color1: { ...inputs.targetColor1 }, color2: { ...inputs.targetColor2 } };
  const uTime = state.uTime + inputs.delta * 0.5;
  const uOpacity = Math.min(1, state.uOpacity + inputs.delta * 2);
  const target = inputs.targets(uTime);
  const input = toward(state.uInputVolume, clampVolume(target.input), 0.2);
  const output = toward(state.uOutputVolume, clampVolume(target.output), 0.2);
  const targetSpeed = 0.1 + (1 - (output - 1) ** 2) * 0.9;
  const speed = toward(state.speed, targetSpeed, 0.12);
  return {
    uTime,
    uOpacity,
    uInputVolume: input,
    uOutputVolume: output,
    speed,
    uAnimation: state.uAnimation + inputs.delta * speed,
    color1: towardRgb(state.color1, inputs.targetColor1, 0.08),
    color2: towardRgb(state.color2, inputs.targetColor2, 0.08),
  };
}

/** "#RRGGBB" as 0..1 channels. */
export function hexToRgb(hex: string): Rgb {
  const match = /^#?([0-9a-f]{6})$/i.exec(hex.trim());
  const value = match ? parseInt(match[1]!, 16) : 0;
  return { r: ((value >> 16) & 255) / 255, g: ((value >> 8) & 255) / 255, b: (value & 255) / 255 };
}

/** Restore waits after a lost drawing context: 1 ms, doubling up to 5 s, a few tries in all. */
export const RESTORE_TRIES = 8;
export const restoreDelayMs = (attempt: number): number => Math.min(5_000, 2 ** attempt);
