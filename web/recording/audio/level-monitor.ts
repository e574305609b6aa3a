// The microphone's level monitor: the stream the recorder also records, through a band-pass
// filter into an analyser for the visualiser. The chain never reaches the speakers.
export interface LevelMonitor {
  stream: MediaStream;
  context: AudioContext;
  analyser: AnalyserNode;
}

/**
 * The processing the recording is made with, on the monitored microphone. The sample rate is only
 * a preference, but WebKitGTK reports a track's rate only when one is asked for, and its
 * MediaRecorder cannot encode a track whose rate it reports as 0: without it the desktop window
 * records nothing.
 */
export const monitorConstraints = (deviceId: string): MediaStreamConstraints => ({
  audio: {
    ...(deviceId ? { deviceId: { exact: deviceId } } : {}),
    noiseSuppression: true,
    echoCancellation: true,
    autoGainControl: true,
    sampleRate: { ideal: 48_000 },
  },
});

/** Builds the filter and analyser on a stream, in the given audio context. */
export function buildAnalyser(context: AudioContext, stream: MediaStream): AnalyserNode {
  const source = context.createMediaStreamSource(stream);
  const filter = context.createBiquadFilter();
  filter.type = "bandpass";
  filter.frequency.value = 1_000;
  filter.Q.value = 0.5;
  const analyser = context.createAnalyser();
  analyser.fftSize = 256;
  analyser.smoothingTimeConstant = 0.85;
  analyser.minDecibels = -80;
  analyser.maxDecibels = -20;
  source.connect(filter);
  filter.connect(analyser);
  return analyser;
}

export function closeLevelMonitor(stream: MediaStream | null, context: AudioContext | null): void {
  for (const track of stream?.getTracks() ?? []) track.stop();
  if (context && context.state !== "closed") void context.close().catch(() => undefined);
}
