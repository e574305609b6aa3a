// Live captions from the realtime speech-to-text service.
export { fetchLiveCaptioningToken } from "./live-captioning-token.ts";
export { audioChunkMessage, floatBlockToPcmBytes, floatToPcm16Sample } from "./pcm.ts";
export { RealtimeScribe, type ScribeEnvironment } from "./realtime-scribe.ts";
export { parseScribeText, type ScribeEvent, type ScribeWord } from "./scribe-messages.ts";
export { scribeUrl, type ScribeConfig } from "./scribe-url.ts";
export { useLiveCaptioning, type CaptionBlock, type LiveCaptioning, type LiveCaptioningOptions, type ScribeFactory } from "./use-live-captioning.ts";
