// The dashboard's current query (shared by the title bar and the dashboard) and the persisted
// list of previous searches per screen.
import { create } from "zustand";
import { createJSONStorage, persist } from "zustand/middleware";
import { registerStoreReset } from "../../wipe/clear-user-data.ts";

export const SEARCH_HISTORY_KEY = "vt-search-history";
export const SEARCH_HISTORY_LIMIT = 5;
export const SEARCH_SCREENS = ["dashboard-sessions", "archive", "folder-detail", "recovery", "notetaker-dashboard"] as const;
export type SearchScreen = (typeof SEARCH_SCREENS)[number];

interface SearchQueryStore {
  query: string;
  setQuery(query: string): void;
  clear(): void;
}

export const useSearchQueryStore = create<SearchQueryStore>()((set) => ({
  query: "",
  setQuery: (query) => set({ query }),
  clear: () => set({ query: "" }),
}));

type History = Record<string, string[]>;

interface SearchHistoryStore {
  history: History;
  record(screen: string, text: string): void;
  remove(screen: string, text: string): void;
  clear(screen: string): void;
  getHistory(screen: string): string[];
}

const startHistory = (): History => Object.fromEntries(SEARCH_SCREENS.map((screen) => [screen, [] as string[]]));

function isHistory(value: unknown): value is History {
  if (value === null || typeof value !== "object" || Array.isArray(value)) return false;
  return Object.values(value).every((list) => Array.isArray(list) && list.every((entry) => typeof entry === "string"));
}

const sameText = (a: string, b: string) => a.toLowerCase() === b.toLowerCase();

export function withRecorded(list: readonly string[], text: string): string[] {
  const trimmed = text.trim();
  if (trimmed === "") return list.slice();
  return [trimmed, ...list.filter((entry) => !sameText(entry, trimmed))].slice(0, SEARCH_HISTORY_LIMIT);
}

export const useSearchHistoryStore = create<SearchHistoryStore>()(
  persist(
    (set, get) => {
      const update = (screen: string, change: (list: string[]) => string[]) =>
        set((state) => ({ history: { ...state.history, [screen]: change(state.history[screen] ?? []) } }));
      return {
        history: startHistory(),
        record: (screen, text) => {
          if (text.trim() !== "") update(screen, (list) => withRecorded(list, text));
        },
        remove: (screen, text) => update(screen, (list) => list.filter((entry) => !sameText(entry, text))),
        clear: (screen) => update(screen, () => []),
        getHistory: (screen) => get().history[screen] ?? [],
      };
    },
    {
      name: SEARCH_HISTORY_KEY,
      version: 0,
      storage: createJSONStorage(() => localStorage),
      partialize: (state) => ({ history: state.history }),
      // A damaged stored value would break every read of the list; start afresh instead.
      merge: (stored, current) => {
        const history = (stored as { history?: unknown } | undefined)?.history;
        return isHistory(history) ? { ...current, history } : current;
      },
    },
  ),
);

registerStoreReset("dashboard search", () => useSearchQueryStore.getState().clear());
registerStoreReset("search history", () => useSearchHistoryStore.setState({ history: startHistory() }));
