// How the signed-in layout runs the tour: the one automatic offer per device, the rules that move
// the main tour on when the user does what a step asks, what is closed again when a tour ends,
// and the settings tab a step needs.
import { useNavigate } from "@tanstack/react-router";
import { useCallback, useEffect, useMemo } from "react";
import { useShallow } from "zustand/react/shallow";
import { mainTourSteps, pageTourSteps, SETTINGS_TOUR, type OnboardingTourProps, type TourAdvance, type TourControl, type TourStep } from "../onboarding/index.ts";
import { useRecordingActivityStore } from "../services/recording-activity.ts";
import { useOnboardingStore } from "../stores/onboarding-store.ts";
import { useUiPreferencesStore } from "../stores/ui-preferences-store.ts";
import { TOUR_CLOSE_FOLDER_DIALOG_EVENT } from "../../library/dashboard/folder-dialog-host.tsx";
import { selectOwnFolders, selectSharedFolders, useFolderStore } from "../../library/folders/folder-store.ts";
import { getBackgroundAudioRecording } from "../../recording/audio/background-recording.ts";

export const TOUR_OFFERED_KEY = "vt-onboarding-offered";
export const TOUR_OFFER_DELAY_MS = 800;

/** A storage that cannot be read counts as offered: no tour rather than one on every visit. */
function alreadyOffered(): boolean {
  try {
    return localStorage.getItem(TOUR_OFFERED_KEY) === "1";
  } catch {
    return true;
  }
}

function markOffered(): void {
  try {
    localStorage.setItem(TOUR_OFFERED_KEY, "1");
  } catch {
    // The tour still starts; it is offered again on the next visit.
  }
}

/** Moves on from `index` only if no other rule has already moved the tour on from it. */
function advanceFrom(index: number): void {
  const tour = useOnboardingStore.getState();
  if (tour.running && tour.stepIndex === index) tour.advance();
}

export interface OnboardingTourInputs {
  pathname: string;
  noteTakerMode: boolean;
  /** The layout's own create-folder dialog. */
  folderDialogOpen: boolean;
}

export interface OnboardingTourHosting {
  control: TourControl;
  view: OnboardingTourProps;
}

export function useOnboardingTour({ pathname, noteTakerMode, folderDialogOpen }: OnboardingTourInputs): OnboardingTourHosting {
  const navigate = useNavigate();
  const { running, completed, stepIndex, moduleRoute, lastEventName, lastEventId } = useOnboardingStore(
    useShallow(({ running, completed, stepIndex, moduleRoute, lastEventName, lastEventId }) => ({ running, completed, stepIndex, moduleRoute, lastEventName, lastEventId })),
  );
  const { settingsOpen, settingsTab } = useUiPreferencesStore(useShallow(({ settingsOpen, settingsTab }) => ({ settingsOpen, settingsTab })));
  const activity = useRecordingActivityStore(useShallow(({ isActive, state }) => ({ isActive, state })));
  const backgroundRecording = activity.isActive && getBackgroundAudioRecording().mediaRecorder !== null;
  const hasFolders = useFolderStore((state) => selectOwnFolders(state).length > 0);
  const hasSharedFolders = useFolderStore((state) => selectSharedFolders(state).length > 0);
  const conditions = useMemo(() => ({ hasFolders, hasSharedFolders }), [hasFolders, hasSharedFolders]);

  const steps = useMemo(() => (moduleRoute === null ? mainTourSteps(conditions) : pageTourSteps(moduleRoute, conditions)), [moduleRoute, conditions]);
  const current: TourStep | undefined = running ? steps.at(stepIndex) : undefined;
  const mainTour = running && moduleRoute === null;
  // The advance rules are the main tour's: a page tour moves on by Next alone.
  const waitsFor: TourAdvance | undefined = mainTour ? current?.advanceOn : undefined;
  const nextRoute = mainTour ? steps.at(stepIndex + 1)?.route : undefined;

  useEffect(() => {
    if (running || completed || pathname !== "/dashboard" || noteTakerMode || backgroundRecording || alreadyOffered()) return;
    const timer = setTimeout(() => {
      markOffered();
      useOnboardingStore.getState().autoStart();
    }, TOUR_OFFER_DELAY_MS);
    return () => clearTimeout(timer);
  }, [running, completed, pathname, noteTakerMode, backgroundRecording]);

  useEffect(() => {
    if (waitsFor === "route-change" && nextRoute === pathname) advanceFrom(stepIndex);
  }, [waitsFor, nextRoute, pathname, stepIndex]);

  useEffect(() => {
    if (waitsFor === "recording-started" && activity.state === "recording") advanceFrom(stepIndex);
    if (waitsFor === "recording-discarded" && !activity.isActive && activity.state === "idle") advanceFrom(stepIndex);
  }, [waitsFor, activity.state, activity.isActive, stepIndex]);

  useEffect(() => {
    if (waitsFor !== undefined && lastEventName === waitsFor) advanceFrom(stepIndex);
  }, [waitsFor, lastEventName, lastEventId, stepIndex]);

  useEffect(() => {
    if ((waitsFor === "folder-dialog-opened" && folderDialogOpen) || (waitsFor === "folder-dialog-closed" && !folderDialogOpen)) advanceFrom(stepIndex);
  }, [waitsFor, folderDialogOpen, stepIndex]);

  useEffect(() => {
    if ((waitsFor === "settings-opened" && settingsOpen) || (waitsFor === "settings-closed" && !settingsOpen)) advanceFrom(stepIndex);
  }, [waitsFor, settingsOpen, stepIndex]);

  // The end of a tour closes what it left open. The settings' own page tour leaves the dialog
  // open: the user opened it, and its tour button takes the focus back there.
  // (The create-folder dialog registers its own closing, for every place that opens it.)
  const settingsCleanup = running && settingsOpen && moduleRoute !== SETTINGS_TOUR;
  useEffect(() => {
    if (!settingsCleanup) return;
    return useOnboardingStore.getState().registerCleanup(() => useUiPreferencesStore.getState().setSettingsOpen(false));
  }, [settingsCleanup]);

  const recordingCleanup = running && backgroundRecording;
  useEffect(() => {
    if (!recordingCleanup) return;
    return useOnboardingStore.getState().registerCleanup(() => void navigate({ to: "/dashboard" }));
  }, [recordingCleanup, navigate]);

  const wantedTab = running && settingsOpen && (moduleRoute === null || moduleRoute === SETTINGS_TOUR) ? current?.settingsTab : undefined;
  useEffect(() => {
    if (wantedTab !== undefined && wantedTab !== settingsTab) useUiPreferencesStore.getState().setSettingsOpen(true, wantedTab);
  }, [wantedTab, settingsTab]);

  const currentId = current?.id;
  const onAdvance = useCallback(() => {
    if (mainTour && currentId === "folder-dialog") document.dispatchEvent(new CustomEvent(TOUR_CLOSE_FOLDER_DIALOG_EVENT));
    useOnboardingStore.getState().advance();
  }, [mainTour, currentId]);
  const onBack = useCallback(() => useOnboardingStore.getState().back(), []);
  const onFinish = useCallback(() => {
    const tour = useOnboardingStore.getState();
    if (!tour.running) return;
    if (tour.moduleRoute === null) tour.finish();
    else tour.stop();
  }, []);

  const control = useMemo(() => ({ running, startModule: (key: string) => useOnboardingStore.getState().startModule(key) }), [running]);
  return { control, view: { run: running, stepIndex, pathname, moduleRoute, conditions, onAdvance, onBack, onFinish } };
}
