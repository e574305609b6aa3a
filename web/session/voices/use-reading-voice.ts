// The reading voice of the session page over its upload, started again when the display
// language changes and stopped when the page goes.
import { useEffect, useMemo, useSyncExternalStore } from "react";
import { fetchPresignedUrl } from "../data/session-requests.ts";
import type { TranscriptWord } from "../data/transcript-word.ts";
import { ReadingVoiceState, type ReadingVoiceSnapshot } from "./reading-voice-state.ts";
import { useReadingVoiceStore } from "./reading-voice-store.ts";
import { getVoiceVersion, getVoiceVersionAudioUrl, listVoices } from "./voice-requests.ts";

export function useReadingVoice(uploadId: string | null, loadedWords: readonly TranscriptWord[], language: string): { state: ReadingVoiceState; snapshot: ReadingVoiceSnapshot } {
  const state = useMemo(() => new ReadingVoiceState({ listVoices, getVoiceVersion, getVoiceVersionAudioUrl, fetchMediaUrl: fetchPresignedUrl }), []);
  const snapshot = useSyncExternalStore(state.subscribe, state.getSnapshot);
  useEffect(() => {
    if (!uploadId) return;
    void state.start(uploadId, useReadingVoiceStore.getState().getVoiceForLanguage(language), loadedWords);
    return () => state.stop();
    // The loaded words reach the state through rememberDefaultWords.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [state, uploadId, language]);
  useEffect(() => state.rememberDefaultWords(loadedWords), [state, loadedWords]);
  return { state, snapshot };
}
