// The names and colours that the user gave to a session's speakers, kept under "vt-speakers".
import { create } from "zustand";
import { createJSONStorage, persist } from "zustand/middleware";
import { registerStoreReset } from "../../app/wipe/clear-user-data.ts";

export interface SpeakerCustomisation {
  name: string;
  colour: string;
}

type SessionSpeakers = Record<string, SpeakerCustomisation>;

export interface SpeakerStore {
  customisations: Record<string, SessionSpeakers>;
  getSpeakerName(sessionId: string, speakerId: string, fallback: string): string;
  getSpeakerColour(sessionId: string, speakerId: string): string | null;
  setSpeakerName(sessionId: string, speakerId: string, name: string): void;
  setSpeakerColour(sessionId: string, speakerId: string, colour: string): void;
  reset(): void;
}

const isObject = (value: unknown): value is Record<string, unknown> => typeof value === "object" && value !== null && !Array.isArray(value);

/** Only records of two texts survive a stored value of another shape. */
function readCustomisations(value: unknown): Record<string, SessionSpeakers> {
  if (!isObject(value)) return {};
  const sessions: Record<string, SessionSpeakers> = {};
  for (const [sessionId, speakers] of Object.entries(value)) {
    if (!isObject(speakers)) continue;
    const kept: SessionSpeakers = {};
    for (const [speakerId, record] of Object.entries(speakers)) {
      if (isObject(record) && typeof record.name === "string" && typeof record.colour === "string") kept[speakerId] = { name: record.name, colour: record.colour };
    }
    sessions[sessionId] = kept;
  }
  return sessions;
}

export const useSpeakerStore = create<SpeakerStore>()(
  persist(
    (set, get) => {
      const update = (sessionId: string, speakerId: string, change: Partial<SpeakerCustomisation>) => {
        const all = get().customisations;
        const speakers = all[sessionId] ?? {};
        const current = speakers[speakerId] ?? { name: "", colour: "" };
        set({ customisations: { ...all, [sessionId]: { ...speakers, [speakerId]: { ...current, ...change } } } });
      };
      return {
        customisations: {},
        getSpeakerName: (sessionId, speakerId, fallback) => get().customisations[sessionId]?.[speakerId]?.name || fallback,
        getSpeakerColour: (sessionId, speakerId) => get().customisations[sessionId]?.[speakerId]?.colour || null,
        setSpeakerName: (sessionId, speakerId, name) => update(sessionId, speakerId, { name }),
        setSpeakerColour: (sessionId, speakerId, colour) => update(sessionId, speakerId, { colour }),
        reset: () => set({ customisations: {} }),
      };
    },
    {
      name: "vt-speakers",
      storage: createJSONStorage(() => localStorage),
      partialize: ({ customisations }) => ({ customisations }),
      merge: (persisted, current) => ({ ...current, customisations: readCustomisations((persisted as { customisations?: unknown } | null)?.customisations) }),
    },
  ),
);

/** The non-empty names and colours of one session's speakers. */
export function speakerMaps(speakers: SessionSpeakers | undefined): { names: Record<string, string>; colours: Record<string, string> } {
  const names: Record<string, string> = {};
  const colours: Record<string, string> = {};
  for (const [id, record] of Object.entries(speakers ?? {})) {
    if (record.name !== "") names[id] = record.name;
    if (record.colour !== "") colours[id] = record.colour;
  }
  return { names, colours };
}

registerStoreReset("speaker customisations", () => useSpeakerStore.getState().reset());
