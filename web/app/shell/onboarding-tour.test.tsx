import { act, cleanup, renderHook } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { mainTourSteps } from "../onboarding/index.ts";
import { useRecordingActivityStore } from "../services/recording-activity.ts";
import { useOnboardingStore } from "../stores/onboarding-store.ts";
import { useUiPreferencesStore } from "../stores/ui-preferences-store.ts";
import { TOUR_CLOSE_FOLDER_DIALOG_EVENT } from "../../library/dashboard/folder-dialog-host.tsx";
import { TOUR_OFFER_DELAY_MS, TOUR_OFFERED_KEY, useOnboardingTour, type OnboardingTourInputs } from "./use-onboarding-tour.ts";

const navigate = vi.fn();
vi.mock("@tanstack/react-router", () => ({ useNavigate: () => navigate }));
vi.mock("../core/logger.ts", () => import("../services/testing/captured-log.ts"));

// No folders in the store: the main tour without its two folder steps.
const STEPS = mainTourSteps({ hasFolders: false, hasSharedFolders: false });
const indexOf = (id: string) => STEPS.findIndex((step) => step.id === id);
const tour = () => useOnboardingStore.getState();

function host(initial: Partial<OnboardingTourInputs> = {}) {
  const inputs: OnboardingTourInputs = { pathname: "/dashboard", noteTakerMode: false, folderDialogOpen: false, ...initial };
  return renderHook((props: OnboardingTourInputs) => useOnboardingTour(props), { initialProps: inputs });
}

/** A storage whose chosen methods throw, as a denied or full one does. */
function failingStorage(failing: { getItem?: boolean; setItem?: boolean }): Pick<Storage, "getItem" | "setItem"> {
  return {
    getItem: () => {
      if (failing.getItem) throw new Error("denied");
      return null;
    },
    setItem: () => {
      if (failing.setItem) throw new Error("full");
    },
  };
}

const atStep = (id: string, moduleRoute: string | null = null) => act(() => void useOnboardingStore.setState({ running: true, stepIndex: indexOf(id), moduleRoute, lastEventName: null }));

beforeEach(() => {
  localStorage.clear();
  tour().clear();
  useUiPreferencesStore.getState().setSettingsOpen(false);
  useRecordingActivityStore.getState().deactivate();
  navigate.mockReset();
});
afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

describe("the automatic offer", () => {
  beforeEach(() => vi.useFakeTimers());

  it("starts the main tour 800 ms into the dashboard and writes the key; never twice", () => {
    host();
    act(() => void vi.advanceTimersByTime(TOUR_OFFER_DELAY_MS - 1));
    expect(tour().running).toBe(false);
    act(() => void vi.advanceTimersByTime(1));
    expect(tour()).toMatchObject({ running: true, stepIndex: 0, moduleRoute: null });
    expect(localStorage.getItem(TOUR_OFFERED_KEY)).toBe("1");
    act(() => tour().stop());
    act(() => void vi.advanceTimersByTime(10 * TOUR_OFFER_DELAY_MS));
    expect(tour().running).toBe(false);
  });

  it("is cancelled by leaving the dashboard in time, and comes on the next visit", () => {
    const view = host();
    act(() => void vi.advanceTimersByTime(TOUR_OFFER_DELAY_MS / 2));
    view.rerender({ pathname: "/archive", noteTakerMode: false, folderDialogOpen: false });
    act(() => void vi.advanceTimersByTime(TOUR_OFFER_DELAY_MS));
    expect(tour().running).toBe(false);
    expect(localStorage.getItem(TOUR_OFFERED_KEY)).toBeNull();
    view.rerender({ pathname: "/dashboard", noteTakerMode: false, folderDialogOpen: false });
    act(() => void vi.advanceTimersByTime(TOUR_OFFER_DELAY_MS));
    expect(tour().running).toBe(true);
  });

  it.each([
    ["note-taker mode", () => host({ noteTakerMode: true }), false],
    ["a completed tour", () => (useOnboardingStore.setState({ completed: true }), host()), false],
    ["an unreadable storage", () => (vi.stubGlobal("localStorage", failingStorage({ getItem: true })), host()), false],
    ["an unwritable storage", () => (vi.stubGlobal("localStorage", failingStorage({ setItem: true })), host()), true],
  ])("with %s", (_case, open, started) => {
    open();
    act(() => void vi.advanceTimersByTime(TOUR_OFFER_DELAY_MS));
    expect(tour().running).toBe(started);
  });
});

describe("the advance rules of the main tour", () => {
  beforeEach(() => localStorage.setItem(TOUR_OFFERED_KEY, "1"));

  it.each<[string, string, (view: ReturnType<typeof host>) => void]>([
    ["record-button", "/record opens", (view) => view.rerender({ pathname: "/record", noteTakerMode: false, folderDialogOpen: false })],
    ["recording-start", "the recording starts", () => useRecordingActivityStore.getState().activate("local-1", "Practice", "recording", 0)],
    ["recording-discard", "the discard confirmation opens", () => {
      useRecordingActivityStore.getState().activate("local-1", "Practice", "recording", 3);
      tour().signalEvent("recording-discard-confirm-opened");
    }],
    ["new-folder-button", "the layout's folder dialog opens and signals", (view) => {
      view.rerender({ pathname: "/dashboard", noteTakerMode: false, folderDialogOpen: true });
      tour().signalEvent("folder-dialog-opened");
    }],
    ["settings-open", "the settings open", () => useUiPreferencesStore.getState().setSettingsOpen(true)],
    ["upload-back-home", "the dashboard opens from the upload page", (view) => view.rerender({ pathname: "/dashboard", noteTakerMode: false, folderDialogOpen: false })],
  ])("%s moves on exactly one step when %s", (id, _what, act_) => {
    const view = host({ pathname: STEPS[indexOf(id)].route });
    atStep(id);
    act(() => act_(view));
    expect(tour().stepIndex).toBe(indexOf(id) + 1);
  });

  it("waits on the wrong page or event, and a page tour never moves by itself", () => {
    const view = host();
    atStep("record-button");
    view.rerender({ pathname: "/upload", noteTakerMode: false, folderDialogOpen: false });
    act(() => tour().signalEvent("folder-dialog-opened"));
    expect(tour().stepIndex).toBe(indexOf("record-button"));

    act(() => void useOnboardingStore.setState({ running: true, stepIndex: 0, moduleRoute: "settings" }));
    act(() => useUiPreferencesStore.getState().setSettingsOpen(true));
    expect(tour().stepIndex).toBe(0);
  });

  it("a recording discarded moves the confirm step on", () => {
    act(() => useRecordingActivityStore.getState().activate("local-1", "Practice", "recording", 3));
    host({ pathname: "/record" });
    atStep("recording-discard-confirm");
    expect(tour().stepIndex).toBe(indexOf("recording-discard-confirm"));
    act(() => useRecordingActivityStore.getState().deactivate());
    expect(tour().stepIndex).toBe(indexOf("recording-discard-confirm") + 1);
  });

  it("Next on the folder dialog asks the dashboard's dialog to close; Back and the end of each kind of tour", () => {
    const view = host();
    const closes = vi.fn();
    document.addEventListener(TOUR_CLOSE_FOLDER_DIALOG_EVENT, closes);
    atStep("folder-dialog");
    act(() => view.result.current.view.onAdvance());
    expect(closes).toHaveBeenCalledTimes(1);
    expect(tour().stepIndex).toBe(indexOf("settings-open"));
    act(() => view.result.current.view.onBack());
    expect(tour().stepIndex).toBe(indexOf("folder-dialog"));
    document.removeEventListener(TOUR_CLOSE_FOLDER_DIALOG_EVENT, closes);

    act(() => view.result.current.view.onFinish());
    expect(tour()).toMatchObject({ running: false, completed: true });
    act(() => void useOnboardingStore.setState({ completed: false }));
    act(() => view.result.current.control.startModule("/archive"));
    act(() => view.result.current.view.onFinish());
    expect(tour()).toMatchObject({ running: false, completed: false });
  });
});

describe("the settings while a tour runs", () => {
  beforeEach(() => localStorage.setItem(TOUR_OFFERED_KEY, "1"));

  it("the dialog follows the step's tab, and the end of the main tour closes it", () => {
    host();
    atStep("settings-support");
    act(() => useUiPreferencesStore.getState().setSettingsOpen(true, "account"));
    expect(useUiPreferencesStore.getState().settingsTab).toBe("support");
    act(() => void useOnboardingStore.setState({ stepIndex: indexOf("settings-shortcuts") }));
    expect(useUiPreferencesStore.getState().settingsTab).toBe("shortcuts");
    act(() => tour().finish());
    expect(useUiPreferencesStore.getState().settingsOpen).toBe(false);
  });

  it("the settings' own tour switches tabs but leaves the dialog open when it ends", () => {
    act(() => useUiPreferencesStore.getState().setSettingsOpen(true));
    host();
    act(() => tour().startModule("settings"));
    act(() => tour().advance());
    act(() => tour().advance());
    expect(useUiPreferencesStore.getState().settingsTab).toBe("support");
    act(() => tour().stop());
    expect(useUiPreferencesStore.getState().settingsOpen).toBe(true);
  });
});
