// The session page: loads one session and shows it in the viewer, or the loading and error
// states; it owns what the viewer asks of the rest of the application.
import { useNavigate, useParams } from "@tanstack/react-router";
import { useCallback, useEffect, useMemo } from "react";
import { useTranslation } from "react-i18next";
import { toast } from "sonner";
import { createLogger } from "../app/core/logger.ts";
import { findProNotesOrderForNoteTaker } from "../app/records/orders.ts";
import { updateSession } from "../app/sessions/sessions-api.ts";
import { useSessionStore } from "../app/sessions/session-store.ts";
import { useUiPreferencesStore } from "../app/stores/ui-preferences-store.ts";
import { Button, Spinner } from "../app/ui/index.ts";
import type { WordTiming } from "./data/transcript-cache.ts";
import type { TranscriptWord } from "./data/transcript-word.ts";
import { useTranscriptCache } from "./data/transcript-cache.ts";
import { transcriptInputHash } from "./data/transcript-input-hash.ts";
import { personalNotesRoom } from "./data/notes-room.ts";
import { useSessionData } from "./data/use-session-data.ts";
import { useWaveformCache } from "./data/waveform-cache.ts";
import { useSupplements } from "./details/use-supplements.ts";
import { useSessionAssistantOperations } from "./assistant/use-session-assistant.ts";
import { fetchLegacyProNotes } from "./pro-notes/legacy-seed.ts";
import { markOrderInReview } from "./pro-notes/pro-notes-api.ts";
import { useProNotesRequest } from "./pro-notes/use-pro-notes-request.tsx";
import { SessionViewer } from "./viewer/session-viewer.tsx";
import { useSessionPopout } from "./popout/index.ts";

const log = createLogger("SessionPage");

export { personalNotesRoom };

export function SessionPage() {
  const { sessionId } = useParams({ strict: false }) as { sessionId: string };
  return <SessionPageFor key={sessionId} sessionId={sessionId} />;
}

function SessionPageFor({ sessionId }: { sessionId: string }) {
  const { t, i18n } = useTranslation();
  const navigate = useNavigate();
  const data = useSessionData(sessionId, true);
  const { session, user, noteTakerMode } = data;
  const userId = user?.id ?? null;
  const supplements = useSupplements(sessionId, data.setSession);
  const onBack = useCallback(() => void navigate({ to: noteTakerMode ? "/notetaker-dashboard" : "/dashboard" }), [navigate, noteTakerMode]);

  useEffect(() => {
    if (!data.recordingUploadId) return;
    useUiPreferencesStore.getState().setCurrentSessionUploadId(data.recordingUploadId);
    return () => useUiPreferencesStore.getState().setCurrentSessionUploadId(null);
  }, [data.recordingUploadId]);

  const popout = useSessionPopout(sessionId, session?.title ?? "Loading...");
  const proNotes = useProNotesRequest({
    sessionId,
    title: session?.title ?? "",
    duration: data.duration,
    orders: session?.orders ?? [],
    recordingUploadId: data.recordingUploadId,
    user,
    setSession: data.setSession,
  });
  const assistant = useSessionAssistantOperations(sessionId);

  const transcriptCache = useTranscriptCache();
  const waveformEntries = useWaveformCache((state) => state.cache);
  const peaks = useMemo(() => useWaveformCache.getState().getPeaks(sessionId), [waveformEntries, sessionId]);
  const { speakerNames, speakerColoursMap } = data;
  const transcriptFor = useCallback(
    (showSpeakers: boolean, showTimestamps: boolean, voiceId: string, words: readonly TranscriptWord[]) => {
      // Keyed by the words shown, so a voice's transcript never stands in for another's.
      const hash = transcriptInputHash({ voiceId, words, speakerNames, speakerColours: speakerColoursMap, showSpeakers, showTimestamps, language: i18n.language });
      return {
        entry: transcriptCache.get(sessionId, hash),
        store: (html: string, timings: WordTiming[], speakers: string[]) => useTranscriptCache.getState().set(sessionId, hash, html, timings, speakers),
      };
    },
    [transcriptCache, sessionId, speakerNames, speakerColoursMap, i18n.language],
  );

  if (data.loading && !data.error) {
    return (
      <div className="flex h-full flex-1 flex-col items-center justify-center gap-3" role="status">
        <Spinner />
        <p className="text-sm text-muted-foreground">{t("session.loadingSession")}</p>
      </div>
    );
  }
  if (data.error || !session) {
    return (
      <div className="flex h-full flex-1 flex-col items-center justify-center gap-3 p-6 text-center">
        <h1 className="text-xl font-semibold">{t("session.notFound")}</h1>
        {data.error && <p className="text-sm text-muted-foreground">{data.error}</p>}
        <Button onClick={onBack}>{t("session.backToDashboard")}</Button>
      </div>
    );
  }

  const isOwner = userId !== null && session.userId === userId;
  const readOnlyMode = userId === null || (session.isShared && !isOwner);
  const order = findProNotesOrderForNoteTaker(session.orders, userId);
  const onRenameTitle = isOwner
    ? async (title: string) => {
        try {
          const renamed = await updateSession({ remoteSessionId: session.id, title });
          data.setSession({ ...session, title: renamed.title || title });
          void useSessionStore.getState().refresh();
          return true;
        } catch (error) {
          log.warn("Failed to rename the session", error);
          toast.error(t("toast.renameFailed"));
          return false;
        }
      }
    : undefined;
  const onSubmit = async () => {
    if (!order) return;
    try {
      await markOrderInReview(order.id);
    } catch (error) {
      log.warn("Failed to submit pro notes", error);
      throw error;
    }
    toast.success(t("toast.proNotesSubmitted"));
    void navigate({ to: "/notetaker-dashboard" });
  };

  const orders = session.orders;
  return (
    <>
      <SessionViewer
        sessionId={session.id}
        title={session.title}
        abstract={data.abstract}
        keywords={data.keywords}
        transcript={data.transcript}
        audioUrl={data.audioUrl}
        voiceUploadId={data.isPdf ? null : data.recordingUploadId}
        documentUploadId={data.isPdf ? data.documentUploadId : null}
        isVideo={data.isVideo}
        isPdf={data.isPdf}
        pdfUrl={data.pdfUrl}
        isPodium={session.podiumHardwareId !== null || session.uploads.some((upload) => upload.uploadSource === "podium")}
        duration={data.duration}
        bookmarks={data.bookmarkActions}
        speakers={data.speakerConfig}
        cache={{ transcriptFor, peaks, storePeaks: (computed, duration) => useWaveformCache.getState().setPeaks(sessionId, computed, duration) }}
        hasProNotes={session.orders.some((item) => item.orderType === "pro-notes" && item.orderStatus === "completed")}
        noteTaker={{ enabled: noteTakerMode, orderId: order?.id ?? null, onSubmit }}
        collaboration={data.collaboration}
        readOnlyMode={readOnlyMode}
        notesRoom={personalNotesRoom(session, userId)}
        onRenameTitle={onRenameTitle}
        onBack={onBack}
        popout={popout}
        details={{ createdAt: session.createdAt, updatedAt: session.updatedAt, uploads: session.uploads, supplements }}
        assistant={assistant}
        quiz={data.quiz}
        onRequestProNotes={data.recordingUploadId && !data.isPdf ? proNotes.open : undefined}
        onFetchLegacyProNotes={() => fetchLegacyProNotes(orders)}
      />
      {proNotes.dialog}
    </>
  );
}
