// The reading voice chosen per display language, kept under "vt-reading-voice".
import { create } from "zustand";
import { createJSONStorage, persist } from "zustand/middleware";
import { registerStoreReset } from "../../app/wipe/clear-user-data.ts";

export interface ReadingVoiceStore {
  voiceByLanguage: Record<string, string>;
  setVoiceForLanguage(language: string, voiceId: string): void;
  getVoiceForLanguage(language: string): string | undefined;
  clearVoiceForLanguage(language: string): void;
  reset(): void;
}

/** Only text-to-text entries survive a stored value of another shape. */
function readVoiceMap(value: unknown): Record<string, string> {
  if (typeof value !== "object" || value === null || Array.isArray(value)) return {};
  return Object.fromEntries(Object.entries(value).filter((entry): entry is [string, string] => typeof entry[1] === "string"));
}

export const useReadingVoiceStore = create<ReadingVoiceStore>()(
  persist(
    (set, get) => ({
      voiceByLanguage: {},
      setVoiceForLanguage: (language, voiceId) => set({ voiceByLanguage: { ...get().voiceByLanguage, [language]: voiceId } }),
      getVoiceForLanguage: (language) => (Object.hasOwn(get().voiceByLanguage, language) ? get().voiceByLanguage[language] : undefined),
      clearVoiceForLanguage: (language) => {
        const { [language]: _dropped, ...rest } = get().voiceByLanguage;
        set({ voiceByLanguage: rest });
      },
      reset: () => set({ voiceByLanguage: {} }),
    }),
    {
      name: "vt-reading-voice",
      version: 1,
      storage: createJSONStorage(() => localStorage),
      partialize: ({ voiceByLanguage }) => ({ voiceByLanguage }),
      merge: (persisted, current) => ({ ...current, voiceByLanguage: readVoiceMap((persisted as { voiceByLanguage?: unknown } | null)?.voiceByLanguage) }),
    },
  ),
);

registerStoreReset("reading voice", () => useReadingVoiceStore.getState().reset());
