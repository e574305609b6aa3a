// The realtime speech-to-text socket address. The service reads its query keys in a fixed order.

export const SCRIBE_PATH = "/v1/speech-to-text/realtime";

export interface ScribeConfig {
  token: string;
  /** Hz; default 16,000. */
  sampleRate?: number;
  /** Default "vad". */
  commitStrategy?: string;
  /** Absent or empty: the service detects the language. */
  languageCode?: string;
  vadSilenceThresholdSeconds?: number;
}

export const DEFAULT_SAMPLE_RATE = 16_000;

/** `serviceUrl` is the service's origin ("wss://host"), from the build settings. */
export function scribeUrl(serviceUrl: string, config: ScribeConfig): string {
  const query = new URLSearchParams();
  query.append("token", config.token);
  query.append("include_timestamps", "true");
  query.append("audio_format", `pcm_${config.sampleRate ?? DEFAULT_SAMPLE_RATE}`);
  query.append("commit_strategy", config.commitStrategy ?? "vad");
  if (config.languageCode) query.append("language_code", config.languageCode);
  if (config.vadSilenceThresholdSeconds !== undefined) query.append("vad_silence_threshold_secs", String(config.vadSilenceThresholdSeconds));
  return `${serviceUrl.replace(/\/+$/, "")}${SCRIBE_PATH}?${query}`;
}
