// Playback: the controller, its time, the bar and the waveform.
export * from "./playback-bar.tsx";
export * from "./playback-time.ts";
export * from "./seek-track.tsx";
export * from "./typing-target.ts";
export * from "./use-playback-controller.ts";
export * from "./use-playback-keys.ts";
export * from "./waveform-peaks.ts";
export * from "./waveform-scrubber.tsx";
