// The study assistant's operations for one session, the same in the main window and in the
// assistant's own window: the session's conversation token, the agent's voices, voice samples and
// the reading voice chosen for the display language.
import { useMemo } from "react";
import { useTranslation } from "react-i18next";
import { DISPLAY_LANGUAGES } from "../../i18n/languages.ts";
import { getVoiceSampleUrl, randomSampleNumber } from "../voices/voice-requests.ts";
import { useReadingVoiceStore } from "../voices/reading-voice-store.ts";
import { getAgentToken, getAgentVoices } from "./agent-requests.ts";
import type { StudyAssistantProps } from "./study-assistant.tsx";

export type SessionAssistantOperations = Pick<StudyAssistantProps, "onGetToken" | "onGetVoices" | "onPreviewVoice" | "preferredVoiceId">;

export function useSessionAssistantOperations(sessionId: string): SessionAssistantOperations {
  const { i18n } = useTranslation();
  const preferredVoiceId = useReadingVoiceStore((state) => state.getVoiceForLanguage(i18n.language)) ?? null;
  return useMemo(
    () => ({
      onGetToken: () => getAgentToken(sessionId),
      onGetVoices: () => getAgentVoices("eng"),
      onPreviewVoice: (voiceId: string) => getVoiceSampleUrl(voiceId, randomSampleNumber()),
      preferredVoiceId,
    }),
    [sessionId, preferredVoiceId],
  );
}

/** The display language's own name, or its tag when it has none. */
export const displayLanguageNameOf = (tag: string): string => DISPLAY_LANGUAGES.find((language) => language.tag === tag)?.label ?? tag;
