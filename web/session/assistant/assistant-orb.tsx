// The study assistant's orb: one disc with a custom shader on a transparent WebGL canvas,
// breathing with the assistant's state or with the measured volumes.
import { Canvas, useFrame, useThree } from "@react-three/fiber";
import { useEffect, useMemo, useRef, useState, type MutableRefObject } from "react";
import * as THREE from "three";
import { createLogger } from "../../app/core/logger.ts";
import { ORB_COLOURS } from "../../app/ui/index.ts";
import { autoVolumes, hexToRgb, initialFrameState, manualVolume, petalOffsets, restoreDelayMs, RESTORE_TRIES, stepFrame, type AgentState, type OrbFrameState } from "./orb-math.ts";
import { ORB_FRAGMENT_SHADER, ORB_VERTEX_SHADER } from "./orb-shaders.ts";

const log = createLogger("AssistantOrb");

export const ORB_NOISE_URL = "/assets/orb-noise.png";
const DEFAULT_COLOURS: [string, string] = ["#CADCFC", "#A0B9D1"];

export interface AssistantOrbProps {
  colors?: readonly [string, string];
  colorsRef?: MutableRefObject<readonly [string, string]>;
  resizeDebounce?: number;
  seed?: number;
  agentState?: AgentState;
  volumeMode?: "auto" | "manual";
  manualInput?: number;
  manualOutput?: number;
  inputVolumeRef?: MutableRefObject<number>;
  outputVolumeRef?: MutableRefObject<number>;
  getInputVolume?: () => number;
  getOutputVolume?: () => number;
  className?: string;
}

/** Whether the document root carries the class "dark", followed as it changes. */
export function useDarkRoot(): boolean {
  const [dark, setDark] = useState(() => document.documentElement.classList.contains("dark"));
  useEffect(() => {
    const root = document.documentElement;
    const observer = new MutationObserver(() => setDark(root.classList.contains("dark")));
    observer.observe(root, { attributes: true, attributeFilter: ["class"] });
    setDark(root.classList.contains("dark"));
    return () => observer.disconnect();
  }, []);
  return dark;
}

export function useReducedMotion(): boolean {
  const query = "(prefers-reduced-motion: reduce)";
  const [reduced, setReduced] = useState(() => window.matchMedia?.(query).matches ?? false);
  useEffect(() => {
    const list = window.matchMedia?.(query);
    if (!list) return;
    const update = () => setReduced(list.matches);
    update();
    list.addEventListener("change", update);
    return () => list.removeEventListener("change", update);
  }, []);
  return reduced;
}

export interface OrbUniforms {
  [name: string]: THREE.IUniform;
  uColor1: THREE.IUniform<THREE.Color>;
  uColor2: THREE.IUniform<THREE.Color>;
  uOffsets: THREE.IUniform<number[]>;
  uPerlinTexture: THREE.IUniform<THREE.Texture | null>;
  uTime: THREE.IUniform<number>;
  uAnimation: THREE.IUniform<number>;
  uInverted: THREE.IUniform<number>;
  uInputVolume: THREE.IUniform<number>;
  uOutputVolume: THREE.IUniform<number>;
  uOpacity: THREE.IUniform<number>;
}

export function createOrbUniforms(colors: readonly [string, string], seed: number): OrbUniforms {
  return {
    uColor1: { value: new THREE.Color(colors[0]) },
    uColor2: { value: new THREE.Color(colors[1]) },
    uOffsets: { value: petalOffsets(seed) },
    uPerlinTexture: { value: null },
    uTime: { value: 0 },
    uAnimation: { value: 0.1 },
    uInverted: { value: 0 },
    uInputVolume: { value: 0 },
    uOutputVolume: { value: 0 },
    uOpacity: { value: 0 },
  };
}

/** The frame's state written into the uniforms. */
export function applyFrame(uniforms: OrbUniforms, state: OrbFrameState): void {
  uniforms.uTime.value = state.uTime;
  uniforms.uAnimation.value = state.uAnimation;
  uniforms.uOpacity.value = state.uOpacity;
  uniforms.uInputVolume.value = state.uInputVolume;
  uniforms.uOutputVolume.value = state.uOutputVolume;
  uniforms.uColor1.value.setRGB(state.color1.r, state.color1.g, state.color1.b);
  uniforms.uColor2.value.setRGB(state.color2.r, state.color2.g, state.color2.b);
}

/** Volume targets of one frame, from the props. */
export function frameTargets(props: AssistantOrbProps): (time: number) => { input: number; output: number } {
  if ((props.volumeMode ?? "auto") === "auto") return (time) => autoVolumes(props.agentState, time);
  return () => ({
    input: manualVolume({ manual: props.manualInput, ref: props.inputVolumeRef, get: props.getInputVolume }),
    output: manualVolume({ manual: props.manualOutput, ref: props.outputVolumeRef, get: props.getOutputVolume }),
  });
}

/** A lost drawing context is restored with growing waits, and given up after a few tries. */
function useContextRestore(): void {
  const gl = useThree((state) => state.gl);
  useEffect(() => {
    const canvas = gl.domElement;
    const extension = gl.getContext().getExtension("WEBGL_lose_context");
    let attempt = 0;
    let timer: ReturnType<typeof setTimeout> | undefined;
    const tryRestore = () => {
      if (attempt >= RESTORE_TRIES) {
        log.warn(`WebGL context could not be restored after ${RESTORE_TRIES} tries`);
        return;
      }
      timer = setTimeout(() => {
        attempt += 1;
        extension?.restoreContext();
        if (!extension) tryRestore();
      }, restoreDelayMs(attempt));
    };
    const onLost = (event: Event) => {
      event.preventDefault();
      tryRestore();
    };
    const onRestored = () => {
      clearTimeout(timer);
      attempt = 0;
    };
    canvas.addEventListener("webglcontextlost", onLost);
    canvas.addEventListener("webglcontextrestored", onRestored);
    return () => {
      clearTimeout(timer);
      canvas.removeEventListener("webglcontextlost", onLost);
      canvas.removeEventListener("webglcontextrestored", onRestored);
    };
  }, [gl]);
}

function OrbDisc(props: AssistantOrbProps & { seed: number; dark: boolean; reducedMotion: boolean }) {
  const colours = props.colors ?? DEFAULT_COLOURS;
  const uniforms = useMemo(() => createOrbUniforms(colours, props.seed), [props.seed]);
  const state = useRef(initialFrameState(hexToRgb(colours[0]), hexToRgb(colours[1])));
  const latest = useRef(props);
  latest.current = props;
  useContextRestore();

  useEffect(() => {
    const texture = new THREE.TextureLoader().load(ORB_NOISE_URL);
    texture.wrapS = THREE.RepeatWrapping;
    texture.wrapT = THREE.RepeatWrapping;
    uniforms.uPerlinTexture.value = texture;
    return () => texture.dispose();
  }, [uniforms]);

  useEffect(() => {
    uniforms.uInverted.value = props.dark ? 1 : 0;
  }, [props.dark, uniforms]);

  useFrame((_frame, delta) => {
    const current = latest.current;
    const pair = current.colorsRef?.current ?? current.colors ?? DEFAULT_COLOURS;
    state.current = stepFrame(state.current, {
      delta,
      reducedMotion: current.reducedMotion,
      targetColor1: hexToRgb(pair[0]),
      targetColor2: hexToRgb(pair[1]),
      targets: frameTargets(current),
    });
    applyFrame(uniforms, state.current);
  });

  return (
    <mesh>
      <circleGeometry args={[3.5, 64]} />
      <shaderMaterial uniforms={uniforms} vertexShader={ORB_VERTEX_SHADER} fragmentShader={ORB_FRAGMENT_SHADER} transparent />
    </mesh>
  );
}

export function AssistantOrb(props: AssistantOrbProps) {
  const [seed] = useState(() => props.seed ?? (Math.random() * 2 ** 32) >>> 0);
  const dark = useDarkRoot();
  const reducedMotion = useReducedMotion();
  return (
    <div data-slot="assistant-orb" className={props.className ?? "relative size-full"} aria-hidden>
      <Canvas
        gl={{ alpha: true, antialias: true, premultipliedAlpha: true }}
        resize={{ debounce: props.resizeDebounce ?? 100 }}
        camera={{ position: [0, 0, 10], fov: 40 }}
        style={{ background: "transparent" }}
      >
        <OrbDisc {...props} seed={seed} dark={dark} reducedMotion={reducedMotion} />
      </Canvas>
    </div>
  );
}

export const ASSISTANT_ORB_COLOURS = ORB_COLOURS;
