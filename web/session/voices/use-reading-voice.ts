// The reading voice of the session page over its media upload, started again when the display
// language changes and stopped when the page goes. A document session has no media to voice:
// only its document upload's voice list is kept, for reading text aloud.
import { useEffect, useMemo, useSyncExternalStore } from "react";
import { fetchPresignedUrl } from "../data/session-requests.ts";
import type { TranscriptWord } from "../data/transcript-word.ts";
import { ReadingVoiceState, type ReadingVoiceSnapshot } from "./reading-voice-state.ts";
import { useReadingVoiceStore } from "./reading-voice-store.ts";
import { getVoiceVersion, getVoiceVersionAudioUrl, listVoices } from "./voice-requests.ts";

export interface ReadingVoiceUploads {
  media: string | null;
  document: string | null;
}

export function useReadingVoice(uploads: ReadingVoiceUploads, loadedWords: readonly TranscriptWord[], language: string): { state: ReadingVoiceState; snapshot: ReadingVoiceSnapshot } {
  const state = useMemo(() => new ReadingVoiceState({ listVoices, getVoiceVersion, getVoiceVersionAudioUrl, fetchMediaUrl: fetchPresignedUrl }), []);
  const snapshot = useSyncExternalStore(state.subscribe, state.getSnapshot);
  const { media, document } = uploads;
  useEffect(() => {
    if (!media) return;
    void state.start(media, useReadingVoiceStore.getState().getVoiceForLanguage(language), loadedWords);
    return () => state.stop();
    // The loaded words reach the state through rememberDefaultWords.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [state, media, language]);
  useEffect(() => {
    if (media || !document) return;
    void state.startDocument(document);
    return () => state.stop();
  }, [state, media, document]);
  useEffect(() => state.rememberDefaultWords(loadedWords), [state, loadedWords]);
  return { state, snapshot };
}
