// The viewer's layout state: read from the saved layout of the session type (or the default),
// kept to the panels the session has and the window can hold, and adjusted when facts about the
// session arrive after the first render.
import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import { toast } from "sonner";
import { t } from "../../i18n/index.ts";
import { addPanel, panelSet, removePanel, type Layout } from "./layout-tree.ts";
import {
  availablePanels,
  defaultLayout as buildDefaultLayout,
  enforcePanelLimit,
  panelLimit,
  stripUnavailablePanels,
  togglePanel,
  type PanelFlags,
  type PanelId,
  type SessionType,
} from "./panels.ts";
import {
  DEFAULT_LAYOUT_SETTINGS,
  loadSavedLayout,
  writeSavedLayout,
  type CaptionFontSize,
  type CaptionPosition,
  type DockPosition,
  type LayoutSettings,
  type SavedLayout,
} from "./saved-layout.ts";

export interface SessionLayoutInput extends PanelFlags {
  sessionType: SessionType;
  containerWidth?: number;
  containerHeight?: number;
}

interface LayoutState {
  sessionType: SessionType;
  layout: Layout;
  hasSavedLayout: boolean;
  settings: LayoutSettings;
}

/** The layout of a saved record, cleaned; the default when nothing of it is left. */
function cleanedSaved(saved: SavedLayout, flags: PanelFlags, fallback: Layout): Layout {
  return stripUnavailablePanels(saved.layout, flags) ?? fallback;
}

function readState(input: SessionLayoutInput, flags: PanelFlags): LayoutState {
  const fallback = buildDefaultLayout(input.sessionType, flags, input.containerWidth, input.containerHeight);
  const saved = loadSavedLayout(input.sessionType);
  if (!saved) return { sessionType: input.sessionType, layout: fallback, hasSavedLayout: false, settings: { ...DEFAULT_LAYOUT_SETTINGS } };
  const { layout: _layout, ...settings } = saved;
  return { sessionType: input.sessionType, layout: cleanedSaved(saved, flags, fallback), hasSavedLayout: true, settings };
}

export function useSessionLayout(input: SessionLayoutInput) {
  const { sessionType, isVideo, isPdf, hasProNotes, showNotes, showStudyAssistant, isPodium, hasQuiz, readingVoiceActive, containerWidth, containerHeight } = input;
  const flags = useMemo<PanelFlags>(
    () => ({ isVideo, isPdf, hasProNotes, showNotes, showStudyAssistant, isPodium, hasQuiz, readingVoiceActive }),
    [isVideo, isPdf, hasProNotes, showNotes, showStudyAssistant, isPodium, hasQuiz, readingVoiceActive],
  );
  const [state, setState] = useState<LayoutState>(() => readState(input, flags));
  // Late facts apply once each per session type.
  const late = useRef({ video: false, podium: false, proNotes: false });
  const beforeVoice = useRef<Layout | undefined>(undefined);
  const size = useRef({ width: containerWidth, height: containerHeight });
  size.current = { width: containerWidth, height: containerHeight };
  const flagsRef = useRef(flags);
  flagsRef.current = flags;

  const defaultLayout = useMemo(() => buildDefaultLayout(sessionType, flags, containerWidth, containerHeight), [sessionType, flags, containerWidth, containerHeight]);
  const setLayout = useCallback((update: (layout: Layout) => Layout) => setState((current) => ({ ...current, layout: update(current.layout) })), []);

  // A new session type (the detail arrived after an "audio" guess) reads its own saved layout.
  useEffect(() => {
    if (state.sessionType === sessionType) return;
    late.current = { video: false, podium: false, proNotes: false };
    setState(readState({ ...input, sessionType }, flagsRef.current));
    // Only the type triggers a re-read; the other inputs are read at that moment.
  }, [sessionType, state.sessionType]);

  useEffect(() => {
    const { width, height } = size.current;
    const fresh = () => buildDefaultLayout(sessionType, flagsRef.current, width, height);
    if (isVideo && !late.current.video) {
      late.current.video = true;
      setState((current) => (current.hasSavedLayout ? current : { ...current, layout: fresh() }));
    }
    if (isPodium && !late.current.podium) {
      late.current.podium = true;
      setState((current) => (current.hasSavedLayout ? current : { ...current, layout: fresh() }));
    }
    if (hasProNotes && !late.current.proNotes) {
      late.current.proNotes = true;
      setState((current) => {
        if (!current.hasSavedLayout) return { ...current, layout: fresh() };
        const saved = loadSavedLayout(current.sessionType);
        if (!saved) return current;
        const cleaned = cleanedSaved(saved, flagsRef.current, fresh());
        if (saved.proNotesChoiceSaved) return { ...current, layout: cleaned };
        return { ...current, layout: stripUnavailablePanels(addPanel(cleaned, "proNotes", width, height), flagsRef.current) };
      });
    }
  }, [sessionType, isVideo, isPodium, hasProNotes]);

  useEffect(() => setLayout((layout) => stripUnavailablePanels(layout, flags)), [flags, setLayout]);

  // While a reading voice plays, the video tile gives way; it comes back when the voice ends.
  useEffect(() => {
    if (readingVoiceActive) {
      setState((current) => {
        if (!panelSet(current.layout).has("video")) return current;
        beforeVoice.current = current.layout;
        return { ...current, layout: removePanel(current.layout, "video") };
      });
    } else if (beforeVoice.current !== undefined) {
      const remembered = beforeVoice.current;
      beforeVoice.current = undefined;
      setLayout(() => stripUnavailablePanels(remembered, flagsRef.current));
    }
  }, [readingVoiceActive, setLayout]);

  const available = useMemo(() => availablePanels(flags), [flags]);
  const limit = panelLimit(containerWidth);
  const openCount = panelSet(state.layout).size;
  useEffect(() => {
    if (openCount > limit) setLayout((layout) => enforcePanelLimit(layout, available, limit));
  }, [openCount, limit, available, setLayout]);

  const setSetting = useCallback(<K extends keyof LayoutSettings>(name: K, value: LayoutSettings[K]) => setState((current) => ({ ...current, settings: { ...current.settings, [name]: value } })), []);

  const saveLayout = useCallback(() => {
    if (state.layout === null) return;
    const saved: SavedLayout = { ...state.settings, layout: state.layout, proNotesChoiceSaved: hasProNotes || state.settings.proNotesChoiceSaved };
    if (!writeSavedLayout(state.sessionType, saved)) return;
    setState((current) => ({ ...current, hasSavedLayout: true, settings: { ...current.settings, proNotesChoiceSaved: saved.proNotesChoiceSaved } }));
    toast.success(t("session.layoutSaved"));
  }, [state, hasProNotes]);

  const loadSaved = useCallback(() => {
    const saved = loadSavedLayout(state.sessionType);
    if (!saved) return;
    const { layout: _layout, ...settings } = saved;
    setState((current) => ({ ...current, layout: cleanedSaved(saved, flagsRef.current, current.layout), hasSavedLayout: true, settings }));
  }, [state.sessionType]);

  const handleTogglePanel = useCallback(
    (id: PanelId) => setLayout((layout) => togglePanel(layout, id, available, limit, size.current.width, size.current.height)),
    [available, limit, setLayout],
  );

  const { settings } = state;
  return {
    defaultLayout,
    mosaicLayout: state.layout,
    setMosaicLayout: useCallback((layout: Layout) => setLayout(() => layout), [setLayout]),
    activePanelIds: [...panelSet(state.layout)] as PanelId[],
    availablePanelIds: available,
    dockPosition: settings.dock,
    setDockPosition: useCallback((dock: DockPosition) => setSetting("dock", dock), [setSetting]),
    isDocked: settings.dock !== "floating",
    showWaveform: settings.showWaveform,
    setShowWaveform: useCallback((value: boolean) => setSetting("showWaveform", value), [setSetting]),
    abstractOpen: settings.abstractOpen,
    setAbstractOpen: useCallback((value: boolean) => setSetting("abstractOpen", value), [setSetting]),
    captionFontSize: settings.captionFontSize,
    setCaptionFontSize: useCallback((value: CaptionFontSize) => setSetting("captionFontSize", value), [setSetting]),
    captionPosition: settings.captionPosition,
    setCaptionPosition: useCallback((value: CaptionPosition) => setSetting("captionPosition", value), [setSetting]),
    captionOverlayOverride: settings.captionOverlayOverride,
    setCaptionOverlayOverride: useCallback((value: boolean | null) => setSetting("captionOverlayOverride", value), [setSetting]),
    hasSavedLayout: state.hasSavedLayout,
    saveLayout,
    handleTogglePanel,
    loadSaved,
    stripUnavailablePanels: useCallback((layout: Layout) => stripUnavailablePanels(layout, flags), [flags]),
  };
}

export type SessionLayout = ReturnType<typeof useSessionLayout>;
