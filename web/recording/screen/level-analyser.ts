// The level analyser the screen recording's system audio is measured with.
export function createLevelAnalyser(context: BaseAudioContext): AnalyserNode {
  const analyser = context.createAnalyser();
  analyser.fftSize = 256;
  analyser.smoothingTimeConstant = 0.85;
  analyser.minDecibels = -80;
  analyser.maxDecibels = -20;
  return analyser;
}
