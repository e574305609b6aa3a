// The screen-recording quality; kept on the device through sign-outs.
import { create } from "zustand";
import { createJSONStorage, persist } from "zustand/middleware";

export const RECORDING_QUALITIES = ["smaller", "balanced", "sharper"] as const;
export type RecordingQuality = (typeof RECORDING_QUALITIES)[number];

export interface ScreenRecordingPreferencesStore {
  quality: RecordingQuality;
  setQuality(quality: RecordingQuality): void;
}

const isQuality = (value: unknown): value is RecordingQuality => (RECORDING_QUALITIES as readonly unknown[]).includes(value);

export const useScreenRecordingPreferencesStore = create<ScreenRecordingPreferencesStore>()(
  persist(
    (set) => ({
      quality: "balanced",
      setQuality: (quality) => set({ quality }),
    }),
    {
      name: "vt-screen-recording-preferences",
      storage: createJSONStorage(() => localStorage),
      partialize: (state) => ({ quality: state.quality }),
      merge: (stored, current) => {
        const quality = (stored as { quality?: unknown } | null)?.quality;
        return { ...current, quality: isQuality(quality) ? quality : "balanced" };
      },
    },
  ),
);
