// The onboarding tour's progress; only `completed` outlives the page (under "vt-onboarding").
import { create } from "zustand";
import { createJSONStorage, persist } from "zustand/middleware";
import { createLogger } from "../core/logger.ts";
import { registerStoreReset } from "../wipe/clear-user-data.ts";

const log = createLogger("OnboardingStore");

interface TourState {
  completed: boolean;
  running: boolean;
  stepIndex: number;
  moduleRoute: string | null;
  lastEventName: string | null;
  lastEventId: number;
}

export interface OnboardingStore extends TourState {
  start(): void;
  autoStart(): void;
  startModule(route: string): void;
  advance(): void;
  back(): void;
  goTo(index: number): void;
  finish(): void;
  stop(): void;
  reset(): void;
  clear(): void;
  signalEvent(name: string): void;
  registerCleanup(cleanup: () => void): () => void;
}

const freshTour = { stepIndex: 0, moduleRoute: null, lastEventName: null, lastEventId: 0 } as const;

const cleanups = new Set<() => void>();

/** Each registered clean-up runs once; one that fails does not stop the others. */
function runCleanups(): void {
  const pending = [...cleanups];
  cleanups.clear();
  for (const cleanup of pending) {
    try {
      cleanup();
    } catch (error) {
      log.warn("A tour clean-up failed", error);
    }
  }
}

export const useOnboardingStore = create<OnboardingStore>()(
  persist(
    (set) => ({
      completed: false,
      running: false,
      ...freshTour,
      start: () => set({ running: true, ...freshTour }),
      autoStart: () => set({ running: true, ...freshTour }),
      startModule: (route) => set({ running: true, ...freshTour, moduleRoute: route }),
      advance: () => set((state) => ({ stepIndex: state.stepIndex + 1 })),
      back: () => set((state) => ({ stepIndex: Math.max(0, state.stepIndex - 1) })),
      goTo: (index) => set({ stepIndex: Math.max(0, index) }),
      finish() {
        runCleanups();
        set({ running: false, completed: true, ...freshTour });
      },
      stop() {
        runCleanups();
        set({ running: false, ...freshTour });
      },
      reset() {
        runCleanups();
        set({ running: true, completed: false, ...freshTour });
      },
      clear() {
        runCleanups();
        set({ running: false, completed: false, ...freshTour });
      },
      signalEvent: (name) => set((state) => ({ lastEventName: name, lastEventId: state.lastEventId + 1 })),
      registerCleanup(cleanup) {
        cleanups.add(cleanup);
        return () => void cleanups.delete(cleanup);
      },
    }),
    {
      name: "vt-onboarding",
      storage: createJSONStorage(() => localStorage),
      partialize: (state) => ({ completed: state.completed }),
    },
  ),
);

registerStoreReset("onboarding", () => useOnboardingStore.getState().clear());
