// The session viewer: header, the playback bar (docked or floating), and the tiling layout of
// the panels, each tile guarded so that one failing panel leaves the rest usable.
import type { Editor } from "@tiptap/core";
import { XIcon } from "lucide-react";
import { useCallback, useEffect, useMemo, useRef, useState, type ReactNode } from "react";
import { useTranslation } from "react-i18next";
import { toast } from "sonner";
import { ErrorBoundary } from "../../app/feedback/index.ts";
import { AiTextTools } from "../ai/ai-text-tools.ts";
import { SelectionToolbar } from "../ai/selection-toolbar.tsx";
import { readAloudMaxCharacters } from "../../app/records/ai-text.ts";
import { ReadingVoiceChooser } from "../../app/settings/reading-voice-chooser.tsx";
import { DISPLAY_LANGUAGES } from "../../i18n/languages.ts";
import { ReadAloudButton, ReadAloudPill, readAloudRefusal, readAloudVoice, useReadAloudPlayer } from "../voices/read-aloud.tsx";
import { ReadMenu, type ReadOutcome } from "../voices/read-menu.tsx";
import { anchorAt, anchorStartMs, hasOtherVoice, voiceName, voiceStatus, type ReadAnchor } from "../voices/reading-voice-state.ts";
import { useReadingVoiceStore } from "../voices/reading-voice-store.ts";
import { useReadingVoice } from "../voices/use-reading-voice.ts";
import { DEFAULT_VOICE_ID, getVoiceSampleUrl, randomSampleNumber, speakText, spokenAudioUrl } from "../voices/voice-requests.ts";
import { Button, ConfirmDialog, Tooltip, TooltipContent, TooltipProvider, TooltipTrigger, useFloatingToolbarDrag } from "../../app/ui/index.ts";
import { BookmarksPanel } from "../bookmarks/bookmarks-panel.tsx";
import type { BookmarkActions } from "../bookmarks/use-bookmark-actions.ts";
import { DocumentPanel } from "../document/document-panel.tsx";
import type { CachedTranscript, WordTiming } from "../data/transcript-cache.ts";
import type { TranscriptWord } from "../data/transcript-word.ts";
import type { SpeakerConfig } from "../data/use-session-data.ts";
import { removePanel } from "../layout/layout-tree.ts";
import { NARROW_WIDTH_PX, type PanelId } from "../layout/panels.ts";
import { TilingView } from "../layout/tiling-view.tsx";
import { useContainerSize } from "../layout/use-container-size.ts";
import { useSessionLayout } from "../layout/use-session-layout.ts";
import { PlaybackBar, type NudgeDirection } from "../playback/playback-bar.tsx";
import { PlaybackTimeContext } from "../playback/playback-time.ts";
import { usePlaybackControls } from "../playback/use-playback-controller.ts";
import { usePlaybackKeys } from "../playback/use-playback-keys.ts";
import { escapeHtml, formatClock, nearestWord } from "../transcript/build-transcript.ts";
import { TranscriptOptions } from "../transcript/transcript-options.tsx";
import { TranscriptPanel } from "../transcript/transcript-panel.tsx";
import { CaptionOptions } from "../video/caption-options.tsx";
import { CaptionedVideo } from "../video/captioned-video.tsx";
import { captionCues, overlayVisible, overrideAfterSwitch } from "../video/captions.ts";
import { useCaptionTrackUrl } from "../video/use-caption-track.ts";
import { addToNotes, imagesWithoutAltText } from "./add-to-notes.ts";
import { QuizCards, type QuizCard } from "../assistant/quiz-cards.tsx";
import { StudyAssistant, studyAssistantAvailable, type StudyAssistantProps } from "../assistant/study-assistant.tsx";
import { NotesTile } from "./notes-tile.tsx";
import { SessionDetails, type SessionDetailsProps } from "../details/session-details.tsx";
import { countSpeakers } from "../details/detail-values.ts";
import { NotesDownloadMenu, TranscriptDownloads, useSessionExports } from "./session-exports.tsx";
import { useViewerShortcuts } from "./use-viewer-shortcuts.ts";
import { useViewerPopout, type PopoutCoordinator } from "../popout/index.ts";
import { ViewerHeader } from "./viewer-header.tsx";

const NUDGE_PX = 8;

/** The panels this viewer can show so far; the others leave the layout. */
const SHOWN_PANELS: readonly PanelId[] = ["video", "document", "transcript", "notes", "proNotes", "aiNotes", "bookmarks", "assistant", "quiz"];

const TITLE_KEYS: Record<PanelId, string> = {
  transcript: "session.transcript",
  notes: "session.personalNotes",
  proNotes: "session.proNotes",
  aiNotes: "session.aiNotes",
  assistant: "session.studyAssistant",
  document: "session.document",
  bookmarks: "session.bookmarks",
  video: "session.video",
  quiz: "session.quizGenerator",
};

const SURFACES: Partial<Record<PanelId, string>> = { transcript: "transcript", notes: "personal-notes", proNotes: "pro-notes", document: "document" };

export interface SessionViewerProps {
  sessionId: string;
  title: string;
  abstract: string | null;
  keywords: string[] | null;
  transcript: readonly TranscriptWord[];
  audioUrl: string | null;
  /** The media upload whose reading voices the page offers. */
  voiceUploadId?: string | null;
  /** A document session's upload, whose voice list reads notes and selections aloud. */
  documentUploadId?: string | null;
  isVideo: boolean;
  isPdf: boolean;
  pdfUrl: string | null;
  isPodium: boolean;
  /** The media upload's duration in ms. */
  duration: number | null;
  bookmarks: BookmarkActions;
  speakers: SpeakerConfig;
  cache: {
    transcriptFor(showSpeakers: boolean, showTimestamps: boolean, voiceId: string, words: readonly TranscriptWord[]): { entry: CachedTranscript | null; store(html: string, timings: WordTiming[], speakers: string[]): void };
    peaks: { peaks: Float32Array; duration: number } | null;
    storePeaks(peaks: Float32Array, duration: number): void;
  };
  hasProNotes: boolean;
  noteTaker: { enabled: boolean; orderId: string | null; onSubmit(): Promise<void> };
  collaboration?: { serverUrl: string; userName: string };
  readOnlyMode: boolean;
  /** The personal notes' document name. */
  notesRoom: string;
  onRenameTitle?: (title: string) => Promise<boolean>;
  onBack(): void;
  /** The study assistant's operations; absent ones leave it unavailable. */
  assistant?: Omit<StudyAssistantProps, "active" | "displayLanguageName">;
  quiz?: readonly QuizCard[] | null;
  /** Opens the professional-notes order dialog; absent where it is not offered. */
  onRequestProNotes?: () => void;
  /** The read-only professional notes' seed from notes delivered in the older form. */
  onFetchLegacyProNotes?: () => Promise<string | null>;
  /** The session's dates, uploads and supplementary-file actions, for the details popover. */
  details?: Pick<SessionDetailsProps, "createdAt" | "updatedAt" | "uploads" | "supplements">;
  /** The main window's side of the pop-out windows. */
  popout?: PopoutCoordinator;
}

/** A window at most 640 px wide. */
function useNarrowWindow(): boolean {
  const query = `(max-width: ${NARROW_WIDTH_PX}px)`;
  const [narrow, setNarrow] = useState(() => window.matchMedia(query).matches);
  useEffect(() => {
    const list = window.matchMedia(query);
    const update = () => setNarrow(list.matches);
    update();
    list.addEventListener("change", update);
    return () => list.removeEventListener("change", update);
  }, [query]);
  return narrow;
}

function TileFallback({ title, onTryAgain }: { title: string; onTryAgain(): void }) {
  const { t } = useTranslation();
  return (
    <div role="alert" className="flex h-full flex-col items-center justify-center gap-3 p-4 text-center text-sm">
      <p>
        {title}
        {" failed to render."}
      </p>
      <Button size="sm" variant="outline" onClick={onTryAgain}>
        {t("common.tryAgain")}
      </Button>
    </div>
  );
}

export function SessionViewer(props: SessionViewerProps) {
  const { t, i18n } = useTranslation();
  const { sessionId, noteTaker } = props;
  // A reading voice replaces the recording's audio and timing while it is in use.
  const voice = useReadingVoice({ media: props.voiceUploadId ?? null, document: props.documentUploadId ?? null }, props.transcript, i18n.language);
  const voiceSnapshot = voice.snapshot;
  const transcript = voiceSnapshot.words ?? props.transcript;
  const voiceActive = voiceSnapshot.currentVoiceId !== DEFAULT_VOICE_ID || voiceSnapshot.generating;
  const mediaUrl = voiceSnapshot.audioUrl ?? props.audioUrl;
  const sessionType = props.isPdf ? "pdf" : props.isVideo ? "video" : "audio";
  const tilingArea = useRef<HTMLDivElement>(null);
  const { toolbarPos, setToolbarPos, toolbarRef, containerRef, handleToolbarDragStart } = useFloatingToolbarDrag();
  const areaSize = useContainerSize(tilingArea);
  const narrow = useNarrowWindow();

  const layout = useSessionLayout({
    sessionType,
    isVideo: props.isVideo,
    isPdf: props.isPdf,
    hasProNotes: props.hasProNotes || noteTaker.enabled,
    showNotes: !noteTaker.enabled,
    showStudyAssistant: !noteTaker.enabled,
    isPodium: props.isPodium,
    hasQuiz: (props.quiz?.length ?? 0) > 0,
    containerWidth: areaSize.width,
    containerHeight: areaSize.height,
  });
  const { mosaicLayout, setMosaicLayout, activePanelIds } = layout;
  const available = layout.availablePanelIds.filter((id) => SHOWN_PANELS.includes(id));
  const titleOf = useCallback((id: PanelId) => t(TITLE_KEYS[id]), [t]);

  // Panels this viewer does not show yet leave the layout.
  useEffect(() => {
    const missing = activePanelIds.filter((id) => !SHOWN_PANELS.includes(id));
    if (missing.length > 0) setMosaicLayout(missing.reduce((tree, id) => removePanel(tree, id), mosaicLayout));
  }, [activePanelIds, mosaicLayout, setMosaicLayout]);

  const [showSpeakers, setShowSpeakers] = useState(true);
  const [showTimestamps, setShowTimestamps] = useState(true);
  const [autoScroll, setAutoScroll] = useState(true);
  const [nudgeMode, setNudgeMode] = useState(false);
  const [submit, setSubmit] = useState<"closed" | "confirm" | "missingAlt">("closed");
  const [submitting, setSubmitting] = useState(false);
  const [missingAlt, setMissingAlt] = useState(0);
  const proNotesEditor = useRef<Editor | null>(null);
  const notesEditor = useRef<Editor | null>(null);
  const openProNotesAltText = useRef<((pos?: number) => void) | null>(null);

  // Whether it plays is followed by the play button and the pop-outs alone: a play or pause does not render the viewer.
  const controller = usePlaybackControls(mediaUrl, props.isVideo && voiceSnapshot.currentVoiceId === DEFAULT_VOICE_ID);
  usePlaybackKeys(controller, true);
  const timeSource = useMemo(() => ({ subscribeTime: controller.subscribeTime, getCurrentTimeMs: controller.getCurrentTimeMs }), [controller.subscribeTime, controller.getCurrentTimeMs]);

  const floating = layout.dockPosition === "floating" && !narrow;
  const nudge = useCallback(
    (direction: NudgeDirection) => {
      const bar = toolbarRef.current;
      const area = containerRef.current;
      if (!bar || !area) return;
      const areaBox = area.getBoundingClientRect();
      const barBox = bar.getBoundingClientRect();
      const from = toolbarPos ?? { x: barBox.left - areaBox.left, y: barBox.top - areaBox.top };
      const step = { up: [0, -NUDGE_PX], down: [0, NUDGE_PX], left: [-NUDGE_PX, 0], right: [NUDGE_PX, 0] }[direction];
      setToolbarPos({ x: from.x + step[0]!, y: from.y + step[1]! });
      setNudgeMode(true);
    },
    [toolbarPos, setToolbarPos, toolbarRef, containerRef],
  );
  useViewerShortcuts({ floating, nudgeMode, setNudgeMode, nudge });
  useEffect(() => {
    if (!floating) setNudgeMode(false);
  }, [floating]);

  // The lookup hashes every word and checks the stored HTML: once per change of what it reads, not per render.
  const { transcriptFor } = props.cache;
  const transcriptCache = useMemo(
    () => transcriptFor(showSpeakers, showTimestamps, voiceSnapshot.currentVoiceId, transcript),
    [transcriptFor, showSpeakers, showTimestamps, voiceSnapshot.currentVoiceId, transcript],
  );
  const exports = useSessionExports(props.title);
  const cachedTranscriptHtml = transcriptCache.entry?.html ?? "";
  useEffect(() => {
    if (cachedTranscriptHtml) exports.setHtml("transcript", cachedTranscriptHtml);
  }, [cachedTranscriptHtml, exports.setHtml]);
  const speakerCount = useMemo(() => countSpeakers(props.transcript), [props.transcript]);

  // Bookmarks change only where the session may be changed; a note-taker has none.
  const bookmarksEditable = !props.readOnlyMode && !noteTaker.enabled;
  const addBookmark = () => {
    const timeMs = controller.getCurrentTimeMs();
    props.bookmarks.onCreate(Math.round(timeMs), nearestWord(props.transcript, timeMs) ?? 0);
    toast.success(t("session.bookmarkAdded"));
  };
  const popout = useViewerPopout({
    coordinator: props.popout,
    titleOf,
    playback: { subscribeTime: controller.subscribeTime, getCurrentTimeMs: controller.getCurrentTimeMs, subscribePlaying: controller.subscribePlaying, isPlaying: controller.getIsPlaying, durationMs: controller.mediaDurationMs ?? props.duration },
    bookmarks: props.bookmarks.items,
    transcript: { names: props.speakers.names, colours: props.speakers.colours, showSpeakers, showTimestamps },
    handlers: {
      seek: controller.handleSeek,
      addBookmark: bookmarksEditable ? addBookmark : undefined,
      addToNotes: (html) => addToNotes(notesTarget(), html, { toastOnFailure: true }),
      removeBookmark: bookmarksEditable ? props.bookmarks.onDelete : undefined,
      recolourBookmark: bookmarksEditable ? props.bookmarks.onUpdateColour : undefined,
    },
  });
  const notesTarget = () => ({ editor: notesEditor.current, sendToPopout: popout.notesSink });
  const addQuizToNotes = (card: QuizCard) => {
    if (addToNotes(notesTarget(), `<p><strong>${escapeHtml(card.question)}</strong></p><p>${escapeHtml(card.answer)}</p>`, { toastOnFailure: true })) toast.success(t("session.quizAddedToNotes"));
  };
  const addBookmarkToNotes = (text: string) => {
    const html = `<p>${escapeHtml(text)}</p>`;
    // Into the notes window, the toast follows its delivery.
    if (popout.notesSink) void popout.notesSink(html).then((sent) => sent && toast.success(t("session.addedToNotes")));
    else if (addToNotes(notesTarget(), html, { toastOnFailure: true })) toast.success(t("session.addedToNotes"));
  };

  // The AI tools and adding to the notes are withheld while the note-taker writes professional notes.
  const aiTools = noteTaker.enabled ? undefined : AiTextTools;
  const replaceNotesSelection = (text: string) => {
    const editor = notesEditor.current;
    // A text node: the answer is inserted as literal characters, never parsed as markup.
    if (editor && !editor.isDestroyed && text !== "") editor.chain().focus().insertContent({ type: "text", text }).run();
  };

  // Reading voices: the Read menu, its pending read, the chooser and reading aloud.
  const readTrigger = useRef<HTMLButtonElement>(null);
  const [chooserOpen, setChooserOpen] = useState(false);
  const pendingRead = useRef<{ fromStart: boolean; anchor: ReadAnchor; media: HTMLMediaElement | null } | null>(null);
  const player = useReadAloudPlayer();
  const selectedVoiceId = voiceSnapshot.selectedVoiceId;
  const status = voiceStatus(voiceSnapshot);
  const playNow = (fromStart: boolean) => {
    if (fromStart) controller.handleSeek(0);
    controller.handlePlay();
  };
  const remember = (fromStart: boolean) => {
    pendingRead.current = { fromStart, anchor: anchorAt(transcript, controller.getCurrentTimeMs()), media: controller.mediaElement };
  };
  // A pending read starts once the new voice's media element exists.
  useEffect(() => {
    const pending = pendingRead.current;
    if (!pending || voiceSnapshot.generating || !controller.mediaElement || controller.mediaElement === pending.media) return;
    pendingRead.current = null;
    controller.handleSeek(pending.fromStart ? 0 : anchorStartMs(pending.anchor, transcript));
    controller.handlePlay();
  }, [controller.mediaElement, voiceSnapshot.generating, transcript, controller]);
  const read = (fromStart: boolean): ReadOutcome => {
    if (selectedVoiceId === DEFAULT_VOICE_ID) {
      playNow(fromStart);
      return "done";
    }
    if (status === "ready") {
      if (voice.state.requestSelected()) remember(fromStart);
      else playNow(fromStart);
      return "done";
    }
    if (status === "processing") {
      remember(fromStart);
      if (!voiceSnapshot.generating) voice.state.requestSelected();
      return "done";
    }
    return "prompt";
  };
  const generate = (fromStart: boolean) => {
    if (voice.state.requestSelected()) remember(fromStart);
    else playNow(fromStart);
  };
  const continueWithOriginal = (fromStart: boolean) => {
    if (voice.state.useOriginalAudio()) remember(fromStart);
    else playNow(fromStart);
  };
  const languageName = DISPLAY_LANGUAGES.find((language) => language.tag === i18n.language)?.label ?? i18n.language;
  const assistantProps = { displayLanguageName: languageName, ...props.assistant };

  const [findingVoiceFor, setFindingVoiceFor] = useState<string | null>(null);
  const readingBusy = (label: string) => findingVoiceFor === label || (player.loading && player.label === label);
  const readAloud = async (text: string, label: string) => {
    const refusal = readAloudRefusal(text);
    if (refusal === "empty") return void toast.error(t("session.noNotesToRead"));
    if (refusal === "tooLong") return void toast.error(t("session.readAloudTooLong", { max: readAloudMaxCharacters }));
    if (!hasOtherVoice(voice.state.getSnapshot().voices)) {
      // Looking for a voice again takes a request; the Read button that asked shows it busy.
      setFindingVoiceFor(label);
      const found = await voice.state.retry();
      setFindingVoiceFor((current) => (current === label ? null : current));
      if (!found) return void toast.error(t("session.readAloudNoVoice"));
    }
    const now = voice.state.getSnapshot();
    const chosen = readAloudVoice(now.selectedVoiceId, useReadingVoiceStore.getState().getVoiceForLanguage(i18n.language), now.voices);
    const name = chosen ? voiceName(now, chosen.voiceId) : "";
    const outcome = await player.request(
      async () => {
        if (!chosen) throw new Error("No reading voice available");
        return { url: spokenAudioUrl(await speakText(text.trim(), chosen.voiceId)), label, voiceName: name };
      },
      label,
      name,
    );
    if (outcome === "failed") toast.error(t("aiTools.requestFailed"));
  };

  // While a reading voice is in use the video tile goes; the layout comes back afterwards.
  const layoutBeforeVoice = useRef<typeof mosaicLayout | undefined>(undefined);
  useEffect(() => {
    if (voiceActive && activePanelIds.includes("video")) {
      layoutBeforeVoice.current = mosaicLayout;
      setMosaicLayout(removePanel(mosaicLayout, "video"));
    } else if (!voiceActive && layoutBeforeVoice.current !== undefined) {
      setMosaicLayout(layoutBeforeVoice.current);
      layoutBeforeVoice.current = undefined;
    }
  }, [voiceActive, activePanelIds, mosaicLayout, setMosaicLayout]);

  // Captions: a video session's transcript as cues, on the overlay and in the caption track.
  const cues = useMemo(() => (props.isVideo ? captionCues(props.transcript) : []), [props.isVideo, props.transcript]);
  const captionTrackUrl = useCaptionTrackUrl(cues);
  const transcriptOpen = activePanelIds.includes("transcript");
  const captionsShown = overlayVisible(props.isVideo, layout.captionOverlayOverride, transcriptOpen);
  const durationMs = controller.mediaDurationMs ?? props.duration;

  const startSubmit = () => {
    const count = imagesWithoutAltText(proNotesEditor.current);
    setMissingAlt(count);
    setSubmit(count > 0 ? "missingAlt" : "confirm");
  };
  const confirmSubmit = async () => {
    setSubmitting(true);
    try {
      await noteTaker.onSubmit();
      setSubmit("closed");
    } catch {
      // Reported by the page; the dialog stays open to try again.
    } finally {
      setSubmitting(false);
    }
  };

  const renderTile = (id: string): ReactNode => {
    const panel = id as PanelId;
    switch (panel) {
      case "transcript":
        return (
          <TranscriptPanel
            abstract={props.abstract}
            keywords={props.keywords}
            transcript={transcript}
            showSpeakers={showSpeakers}
            showTimestamps={showTimestamps}
            autoScroll={autoScroll}
            abstractOpen={layout.abstractOpen}
            onAbstractOpenChange={layout.setAbstractOpen}
            onAutoScrollChange={setAutoScroll}
            onSeek={controller.handleSeek}
            speakerNames={props.speakers.names}
            speakerColours={props.speakers.colours}
            cachedTranscript={transcriptCache.entry}
            onTranscriptBuilt={(html, timings, speakers) => {
              exports.setHtml("transcript", html);
              transcriptCache.store(html, timings, speakers);
            }}
          />
        );
      case "notes":
        return (
          <NotesTile
            roomName={props.notesRoom}
            collaboration={props.collaboration}
            editable={!props.readOnlyMode}
            onHtml={(html) => exports.setHtml("notes", html)}
            onEditorReady={(editor) => {
              exports.setEditor("notes", editor);
              notesEditor.current = editor;
            }}
          />
        );
      case "bookmarks":
        return (
          <BookmarksPanel
            bookmarks={props.bookmarks.items}
            transcript={props.transcript}
            onSeek={controller.handleSeek}
            onAdd={bookmarksEditable ? addBookmark : undefined}
            onRemove={bookmarksEditable ? props.bookmarks.onDelete : undefined}
            onUpdateColour={bookmarksEditable ? props.bookmarks.onUpdateColour : undefined}
            onAddToNotes={noteTaker.enabled ? undefined : addBookmarkToNotes}
          />
        );
      case "video":
        return (
          <CaptionedVideo
            mediaElement={controller.mediaElement}
            captionTrackUrl={captionTrackUrl}
            cues={cues}
            overlay={{ fontSize: layout.captionFontSize, position: layout.captionPosition, visible: captionsShown }}
          />
        );
      case "document":
        return props.pdfUrl ? <DocumentPanel pdfUrl={props.pdfUrl} /> : null;
      case "proNotes":
        return (
          <NotesTile
            roomName={`${sessionId}-ProNotes`}
            collaboration={props.collaboration}
            editable={noteTaker.enabled}
            seedIfEmpty={noteTaker.enabled ? undefined : props.onFetchLegacyProNotes}
            seedingMessage={t("session.proNotesLoadingLegacy")}
            onHtml={(html) => exports.setHtml("proNotes", html)}
            onEditorReady={(editor) => {
              proNotesEditor.current = editor;
              exports.setEditor("proNotes", editor);
            }}
            onOpenAltTextReady={(open) => {
              openProNotesAltText.current = open;
            }}
          />
        );
      case "assistant":
        return <StudyAssistant {...assistantProps} active />;
      case "quiz":
        return <QuizCards questions={props.quiz ?? []} onAddToNotes={noteTaker.enabled ? undefined : addQuizToNotes} />;
      case "aiNotes":
        return <NotesTile roomName={`${sessionId}.aiNotes`} collaboration={props.collaboration} editable={false} emptyReadOnlyMessage={t("session.aiNotesEmpty")} />;
      default:
        return null;
    }
  };

  const toolbarControls = (id: string): ReactNode => {
    const panel = id as PanelId;
    const closable = !(noteTaker.enabled && panel === "proNotes");
    return (
      <div className="flex items-center gap-0.5 pr-1">
        {closable && popout.popOutButton(panel)}
        {panel === "transcript" && (
          <TranscriptOptions
            words={props.transcript}
            showSpeakers={showSpeakers}
            onShowSpeakersChange={setShowSpeakers}
            showTimestamps={showTimestamps}
            onShowTimestampsChange={setShowTimestamps}
            autoScroll={autoScroll}
            onAutoScrollChange={setAutoScroll}
            speakerNames={props.speakers.names}
            speakerColours={props.speakers.colours}
            onRename={props.speakers.onRename}
            onRecolour={props.speakers.onRecolour}
            downloads={<TranscriptDownloads exports={exports} words={props.transcript} />}
          />
        )}
        {panel === "transcript" && !props.isPdf && (
          <ReadMenu
            generating={voiceSnapshot.generating}
            selectedName={selectedVoiceId === DEFAULT_VOICE_ID ? null : voiceName(voiceSnapshot, selectedVoiceId)}
            status={status}
            canChange={hasOtherVoice(voiceSnapshot.voices)}
            currentTimeLabel={formatClock(controller.getCurrentTimeMs())}
            onRead={read}
            onGenerate={generate}
            onContinueWithOriginal={continueWithOriginal}
            onChangeVoice={() => setChooserOpen(true)}
            onSwitchToOriginal={() => voice.state.useOriginalAudio()}
            triggerRef={readTrigger}
          />
        )}
        {panel === "notes" && (
          <ReadAloudButton busy={readingBusy(t("session.readingNotes"))} onClick={() => void readAloud(notesEditor.current?.getText() ?? "", t("session.readingNotes"))} />
        )}
        {panel === "notes" && <NotesDownloadMenu exports={exports} source="notes" label={t("session.downloadNotes")} />}
        {panel === "proNotes" && <NotesDownloadMenu exports={exports} source="proNotes" label={t("session.downloadProNotes")} />}
        {panel === "video" && (
          <CaptionOptions
            shown={captionsShown}
            onShownChange={(shown) => layout.setCaptionOverlayOverride(overrideAfterSwitch(shown, transcriptOpen))}
            fontSize={layout.captionFontSize}
            onFontSizeChange={layout.setCaptionFontSize}
            position={layout.captionPosition}
            onPositionChange={layout.setCaptionPosition}
          />
        )}
        {closable && (
          <Tooltip>
            <TooltipTrigger asChild>
              <Button variant="ghost" size="icon-xs" aria-label={t("session.closePanelNamed", { name: titleOf(panel) })} onClick={() => layout.handleTogglePanel(panel)}>
                <XIcon aria-hidden />
              </Button>
            </TooltipTrigger>
            <TooltipContent>{t("session.closePanel")}</TooltipContent>
          </Tooltip>
        )}
      </div>
    );
  };

  const emptyView = (
    <div className="flex h-full flex-col items-center justify-center gap-3 p-6 text-center">
      <h2 className="text-lg font-semibold">{t("session.allPanelsClosed")}</h2>
      <p className="text-sm text-muted-foreground">{t("session.selectPanelsToShow")}</p>
      <div className="flex flex-wrap justify-center gap-2">
        <Button size="sm" onClick={() => setMosaicLayout(layout.defaultLayout)}>
          {t("session.showDefaultPanels")}
        </Button>
        {layout.hasSavedLayout && (
          <Button size="sm" variant="outline" onClick={layout.loadSaved}>
            {t("session.savedLayout")}
          </Button>
        )}
        {available.map((id) => (
          <Button key={id} size="sm" variant="outline" onClick={() => setMosaicLayout(id)}>
            {titleOf(id)}
          </Button>
        ))}
      </div>
    </div>
  );

  const bar = !props.isPdf && (
    <div
      ref={toolbarRef}
      data-testid="playback-bar-frame"
      className={floating ? "absolute z-20 max-w-[calc(100%-1rem)]" : "shrink-0"}
      style={floating ? { width: "min(56rem, calc(100% - 2rem))", ...(toolbarPos ? { left: toolbarPos.x, top: toolbarPos.y } : { left: "50%", bottom: "15%", transform: "translateX(-50%)" }) } : undefined}
    >
      <PlaybackBar
        controller={controller}
        durationMs={durationMs}
        mediaUrl={mediaUrl}
        voiceGenerating={voiceSnapshot.generating}
        readingVoiceName={voiceActive ? voiceName(voiceSnapshot, voiceSnapshot.requestedVoiceId ?? voiceSnapshot.currentVoiceId) : undefined}
        dockPosition={layout.dockPosition}
        onDockPositionChange={(position) => {
          setToolbarPos(null);
          layout.setDockPosition(position);
        }}
        narrow={narrow}
        waveformShown={layout.showWaveform}
        onWaveformShownChange={layout.setShowWaveform}
        nudgeMode={nudgeMode}
        onToggleNudgeMode={() => setNudgeMode(!nudgeMode)}
        onNudge={nudge}
        onDragStart={handleToolbarDragStart}
        hasSavedLayout={layout.hasSavedLayout}
        onSaveLayout={layout.saveLayout}
        availablePanels={available}
        openPanels={activePanelIds}
        onTogglePanel={layout.handleTogglePanel}
        titleOf={titleOf}
        bookmarks={noteTaker.enabled ? [] : props.bookmarks.items}
        onAddBookmark={bookmarksEditable ? addBookmark : undefined}
        cachedPeaks={props.cache.peaks}
        onPeaksComputed={props.cache.storePeaks}
        onSubmitProNotes={noteTaker.enabled && noteTaker.orderId ? startSubmit : undefined}
        onRequestProNotes={props.readOnlyMode || props.isPdf || noteTaker.enabled ? undefined : props.onRequestProNotes}
        assistant={available.includes("assistant") ? { open: activePanelIds.includes("assistant"), unavailable: !studyAssistantAvailable(assistantProps), onToggle: () => layout.handleTogglePanel("assistant") } : undefined}
      />
    </div>
  );
  const dockTop = !floating && !narrow && layout.dockPosition === "top";

  return (
    <PlaybackTimeContext.Provider value={timeSource}>
      <TooltipProvider delayDuration={400}>
        <div ref={containerRef} data-slot="session-viewer" className="relative flex h-full min-h-0 flex-col overflow-hidden">
          <ViewerHeader
            title={props.title}
            readOnly={props.readOnlyMode}
            onBack={props.onBack}
            onRename={props.onRenameTitle}
            details={
              props.details && (
                <SessionDetails
                  {...props.details}
                  sessionId={sessionId}
                  sessionTitle={props.title}
                  isVideo={props.isVideo}
                  duration={props.duration}
                  speakerCount={speakerCount}
                  hideSupplementaryActions={noteTaker.enabled || props.readOnlyMode}
                />
              )
            }
          />
          {dockTop && bar}
          <div ref={tilingArea} data-tour="session-panels" className="min-h-0 flex-1">
            <TilingView
              layout={mosaicLayout}
              onLayoutChange={setMosaicLayout}
              width={areaSize.width}
              height={areaSize.height}
              titleOf={(id) => titleOf(id as PanelId)}
              toolbarControls={toolbarControls}
              bodyAttributes={(id): Record<string, string> => (SURFACES[id as PanelId] ? { "data-surface": SURFACES[id as PanelId]! } : {})}
              renderTile={(id) => popout.placeholder(id) ?? (
                <ErrorBoundary fallback={(_error, reset) => <TileFallback title={titleOf(id as PanelId)} onTryAgain={reset} />}>{renderTile(id)}</ErrorBoundary>
              )}
              emptyView={emptyView}
            />
          </div>
          {!dockTop && bar}
          <SelectionToolbar
            containerRef={containerRef}
            onAddToNotes={noteTaker.enabled ? undefined : (html) => addToNotes(notesTarget(), html, { toastOnFailure: false })}
            addToNotesDisabled={!activePanelIds.includes("notes")}
            onBookmark={bookmarksEditable && !props.isPdf ? addBookmark : undefined}
            onDefine={aiTools?.define}
            onSimplify={aiTools?.simplify}
            onRewrite={aiTools?.rewrite}
            onProofread={aiTools?.proofread}
            onReplaceSelection={replaceNotesSelection}
            handleReadAloud={(text) => void readAloud(text, t("session.readingSelection"))}
          />
          <ReadAloudPill player={player} />
          <ReadingVoiceChooser
            open={chooserOpen}
            onClose={() => setChooserOpen(false)}
            voices={voiceSnapshot.voices}
            defaultVoiceId={DEFAULT_VOICE_ID}
            selectedVoiceId={selectedVoiceId}
            displayLanguageName={languageName}
            onConfirm={(voiceId) => voice.state.choose(voiceId)}
            onPreviewVoice={(voiceId) => getVoiceSampleUrl(voiceId, randomSampleNumber())}
            returnFocusRef={readTrigger}
          />
          <div aria-live="polite" className="sr-only" data-testid="viewer-announcement">
            {popout.announcement}
          </div>
          <div aria-live="polite" className="sr-only" data-testid="export-announcement">
            {exports.running ? t("session.exporting") : ""}
          </div>
          <ConfirmDialog
            open={submit === "missingAlt"}
            onOpenChange={(open) => !open && setSubmit("closed")}
            title={t("editor.altText.saveWithEmptyTitle")}
            description={t("editor.altText.submissionWarning", { count: missingAlt })}
            cancelLabel={t("editor.altText.keepEditing")}
            confirmLabel={t("editor.altText.addAltText")}
            onConfirm={() => {
              setSubmit("closed");
              openProNotesAltText.current?.();
            }}
          />
          <ConfirmDialog
            open={submit === "confirm"}
            onOpenChange={(open) => !open && !submitting && setSubmit("closed")}
            title={t("noteTaker.submitTitle")}
            description={t("noteTaker.submitDescription")}
            confirmLabel={t("noteTaker.submitConfirm")}
            loading={submitting}
            loadingLabel={t("noteTaker.submitting")}
            onConfirm={() => void confirmSubmit()}
          />
        </div>
      </TooltipProvider>
    </PlaybackTimeContext.Provider>
  );
}
