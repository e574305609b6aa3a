// "/instructorpodium": choose a podium of the organisation, preview its camera, choose its
// devices and run a recording on it.
import { useNavigate, useSearch } from "@tanstack/react-router";
import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import { useTranslation } from "react-i18next";
import { toast } from "sonner";
import { createLogger } from "../../app/core/logger.ts";
import type { PodiumRecord } from "../../app/records/podium.ts";
import { useInstructorStore } from "../../app/stores/instructor-store.ts";
import { Button, Input, Label, Spinner } from "../../app/ui/index.ts";
import { isForbidden, isPodiumBusy, isPodiumPermissionDenied, podiumBlocker, PodiumsApi, useMinuteClock } from "../api/index.ts";
import { useStopwatch } from "../lifecycle/stopwatch.tsx";
import { useRecordingLifecycle } from "../lifecycle/use-recording-lifecycle.ts";
import { useRecordingWatchdog, type WatchdogAlert } from "../lifecycle/recording-watchdog.ts";
import { PreviewPanel } from "./preview-panel.tsx";
import { PodiumDialogs, type WatchdogNotice } from "./podium-dialogs.tsx";
import { StandbyList } from "./standby-list.tsx";
import { waitForRelease } from "./wait-for-release.ts";

const log = createLogger("InstructorPodium");

export const STANDBY_REFRESH_MS = 15_000;
export const REFRESH_BUSY_MS = 500;

const UUID = /^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$/i;
const asUuid = (value: unknown): string | null => (typeof value === "string" && UUID.test(value) ? value : null);

/** "told": the failure already has its own toast; "redirected": the page is on its way to the dashboard. */
export type PreviewResult = "started" | "failed" | "told" | "redirected";

function defaultTitle(podium: PodiumRecord): string {
  const date = new Date().toLocaleDateString(undefined, { year: "numeric", month: "long", day: "numeric" });
  return `${podium.name || podium.id} - ${date}`;
}

const visible = () => document.visibilityState === "visible";

export function InstructorPodiumPage() {
  const { t } = useTranslation();
  const navigate = useNavigate();
  const search = useSearch({ strict: false }) as { sharedfolder?: unknown; resume?: unknown };
  const [folderId] = useState(() => asUuid(search.sharedfolder));
  const [resumeId] = useState(() => asUuid(search.resume));
  const phase = useInstructorStore((state) => state.phase);
  const selectedId = useInstructorStore((state) => state.selectedPodiumId);
  const recordingId = useInstructorStore((state) => state.recordingId);
  const isRecording = useInstructorStore((state) => state.isRecording);
  const streamName = useInstructorStore((state) => state.streamName);
  const credentials = useInstructorStore((state) => state.previewCredentials);
  const store = useInstructorStore.getState;

  const [podiums, setPodiums] = useState<PodiumRecord[] | null>(null);
  const [refreshing, setRefreshing] = useState(false);
  const [loadingMessage, setLoadingMessage] = useState<string | null>(null);
  const [notice, setNotice] = useState<WatchdogNotice | null>(null);
  const [devices, setDevices] = useState<{ camera: string | null; mic: string | null }>({ camera: null, mic: null });
  const onLimit = useRef<(ms: number) => void>(() => {});
  const { handle: stopwatch, shownMs } = useStopwatch((ms) => onLimit.current(ms));
  const now = useMinuteClock();
  const left = useRef(false);

  const selected = podiums?.find((podium) => podium.id === selectedId) ?? null;
  const translate = useRef(t);
  translate.current = t;

  const putRecord = useCallback((fresh: PodiumRecord) => {
    setPodiums((list) => (list ? list.map((podium) => (podium.id === fresh.id ? fresh : podium)) : [fresh]));
  }, []);

  const goToDashboard = useCallback(() => void navigate({ to: "/dashboard" }), [navigate]);

  // Opening the page: a fresh store and the organisation's podiums.
  useEffect(() => {
    left.current = false;
    store().reset();
    PodiumsApi.listOrganisationPodiums().then(
      (list) => {
        if (!left.current) setPodiums(list);
      },
      (error) => {
        if (left.current) return;
        if (isForbidden(error)) {
          toast.error(translate.current("podium.errors.permissionDenied"));
          goToDashboard();
          return;
        }
        log.warn("Failed to load podium list", error);
        toast.error(translate.current("podium.errors.cameraListFailed"));
        setPodiums((list) => list ?? []);
      },
    );
    return () => {
      left.current = true;
    };
  }, [goToDashboard]); // eslint-disable-line react-hooks/exhaustive-deps

  // Standby: the list again every 15 s and on return to the window, only while visible.
  useEffect(() => {
    if (phase !== "STANDBY") return;
    const refresh = () => {
      if (!visible()) return;
      PodiumsApi.listOrganisationPodiums().then(
        (list) => {
          if (!left.current) setPodiums(list);
        },
        (error) => log.debug("Background podium refresh failed", error),
      );
    };
    const timer = setInterval(refresh, STANDBY_REFRESH_MS);
    const onVisibility = () => {
      if (visible()) refresh();
    };
    document.addEventListener("visibilitychange", onVisibility);
    return () => {
      clearInterval(timer);
      document.removeEventListener("visibilitychange", onVisibility);
    };
  }, [phase]);

  const refreshNow = async () => {
    setRefreshing(true);
    try {
      setPodiums(await PodiumsApi.listOrganisationPodiums());
    } catch (error) {
      log.warn("Failed to refresh podiums", error);
      toast.error(t("podium.errors.cameraListFailed"));
    }
    setTimeout(() => {
      if (!left.current) setRefreshing(false);
    }, REFRESH_BUSY_MS);
  };

  const ownSession = selected && isPodiumBusy(selected) && selected.activeSession?.isMine ? selected.activeSession : null;

  // A selected podium that became blocked (and is not running the user's own session) is let go.
  useEffect(() => {
    if (phase !== "STANDBY" || !selected || recordingId) return;
    if (podiumBlocker(selected) !== null && !selected.activeSession?.isMine) {
      store().selectPodium(null, null);
      toast.info(t("podium.errors.selectedPodiumUnavailable"));
    }
  }, [phase, selected, recordingId, t]); // eslint-disable-line react-hooks/exhaustive-deps

  // The title follows the own session running on the selected podium, else the podium's default.
  const ownTitle = ownSession?.title ?? null;
  const hadOwnSession = useRef(false);
  useEffect(() => {
    if (phase !== "STANDBY" || !selected) return;
    if (ownSession) {
      hadOwnSession.current = true;
      store().setStreamName(ownTitle ?? "");
    } else if (hadOwnSession.current) {
      hadOwnSession.current = false;
      store().setStreamName(defaultTitle(selected));
    }
  }, [phase, selected?.id, Boolean(ownSession), ownTitle]); // eslint-disable-line react-hooks/exhaustive-deps

  const choose = (podium: PodiumRecord) => {
    store().selectPodium(podium.id, podium.hardwareId);
    store().setStreamName(defaultTitle(podium));
  };

  const startPreview = useCallback(async (podium: PodiumRecord): Promise<PreviewResult> => {
    const message = translate.current("podium.loading.preparingPreview");
    setLoadingMessage(message);
    store().setPhase("PREPARE_PREVIEW");
    try {
      const answer = await PodiumsApi.startPreviewStream(podium.id);
      store().setPreviewCredentials({ roomName: answer.roomName, serverUrl: answer.livekitUrl, token: answer.viewerToken });
      setDevices({ camera: podium.cameras?.find((device) => device.isActive)?.id ?? null, mic: podium.microphones?.find((device) => device.isActive)?.id ?? null });
      store().setPhase("PREVIEWING");
      return "started";
    } catch (error) {
      log.warn("Failed to start preview stream");
      store().setPreviewCredentials(null);
      store().setPhase("STANDBY");
      if (isPodiumPermissionDenied(error)) {
        toast.error(translate.current("podium.errors.devicePermission"));
        return "told";
      }
      if (isForbidden(error)) {
        toast.error(translate.current("podium.errors.permissionDenied"));
        goToDashboard();
        return "redirected";
      }
      return "failed";
    } finally {
      setLoadingMessage(null);
    }
  }, [goToDashboard]); // eslint-disable-line react-hooks/exhaustive-deps

  const currentPodium = () => {
    const id = store().selectedPodiumId;
    return (id && podiumsRef.current?.find((podium) => podium.id === id)) || null;
  };
  const podiumsRef = useRef(podiums);
  podiumsRef.current = podiums;

  const restartPreview = async () => {
    const podium = currentPodium();
    return podium ? (await startPreview(podium)) === "started" : false;
  };

  const takeover = async (): Promise<boolean> => {
    const podium = currentPodium();
    if (!podium) return false;
    setLoadingMessage(t("podium.loading.takingOver"));
    try {
      try {
        await PodiumsApi.releasePodium(podium.id);
      } catch (error) {
        log.warn("Failed to release podium for takeover", error);
        toast.error(t("podium.errors.takeoverFailed"));
        return false;
      }
      const free = await waitForRelease(podium.id, (id) => PodiumsApi.getPodium(id), putRecord);
      if (!free) {
        toast.error(t("podium.errors.releaseTimeout"));
        return false;
      }
      if (store().phase === "PREVIEWING") return true;
      const result = await startPreview(currentPodium() ?? podium);
      if (result === "failed") toast.error(t("podium.errors.previewFailed"));
      return result === "started";
    } finally {
      setLoadingMessage(null);
    }
  };

  const lifecycle = useRecordingLifecycle({ podiumId: selectedId, recordingId, isRecording, title: streamName, folderId, stopwatch, restartPreview, takeover });
  onLimit.current = lifecycle.handleMaxTimeReached;

  const onAlert = (alert: WatchdogAlert) => {
    if (alert.kind === "deviceError") {
      const { stage, message } = alert.deviceError;
      const shownStage = stage || t("podium.errors.deviceReportedUnknownStage");
      toast.error(message ? t("podium.errors.deviceReportedWithDetail", { stage: shownStage, detail: message }) : t("podium.errors.deviceReported", { stage: shownStage }));
      return;
    }
    setNotice(
      alert.kind === "preempted"
        ? { title: t("podium.watchdog.preemptedTitle"), body: t("podium.watchdog.preempted") }
        : { title: t("podium.watchdog.endedTitle"), body: alert.deviceError?.message || t("podium.watchdog.ended") },
    );
    store().setRecordingId(null);
    store().setIsRecording(false);
    stopwatch.current?.reset();
    store().setPreviewCredentials(null);
    store().setPhase("STANDBY");
    void PodiumsApi.listOrganisationPodiums().then((list) => !left.current && setPodiums(list), (error) => log.debug("Podium refresh failed", error));
  };
  const { podiumOffline, markSeenLive } = useRecordingWatchdog(selectedId, recordingId, onAlert);

  const proceedOn = async (podium: PodiumRecord) => {
    if (store().recordingId) {
      await startPreview(podium);
      return;
    }
    let fresh: PodiumRecord;
    try {
      fresh = await PodiumsApi.getPodium(podium.id);
    } catch (error) {
      log.warn("Failed to check podium state before preview", error);
      toast.error(t("podium.errors.previewFailed"));
      return;
    }
    putRecord(fresh);
    const session = fresh.activeSession;
    if (isPodiumBusy(fresh) && session?.isMine) {
      lifecycle.resumeOwnSession(session.sessionId, session.startedAt, fresh.status === "paused");
      markSeenLive();
      store().setStreamName(session.title ?? store().streamName);
      await startPreview(fresh);
      return;
    }
    if (isPodiumBusy(fresh)) {
      lifecycle.setTakeoverOpen(true);
      return;
    }
    if ((await startPreview(fresh)) === "failed") toast.error(t("podium.errors.previewFailed"));
  };

  // A link's `resume`: once, after the first list, in standby without a recording.
  const resumed = useRef(false);
  useEffect(() => {
    if (resumed.current || !resumeId || podiums === null || phase !== "STANDBY" || recordingId) return;
    resumed.current = true;
    const podium = podiums.find((item) => item.id === resumeId);
    if (!podium) {
      toast.info(t("podium.errors.resumeUnavailable"));
      return;
    }
    if (store().selectedPodiumId !== podium.id) choose(podium);
    void proceedOn(podium);
    void navigate({ to: "/instructorpodium", search: folderId ? { sharedfolder: folderId } : {}, replace: true });
  }, [podiums]); // eslint-disable-line react-hooks/exhaustive-deps

  const chooseDevice = async (kind: "camera" | "mic", id: string) => {
    const podium = currentPodium();
    if (!podium) return;
    const previous = devices[kind];
    setDevices((current) => ({ ...current, [kind]: id }));
    try {
      await PodiumsApi.setDevices(podium.id, kind === "camera" ? { camera: id } : { mic: id });
    } catch (error) {
      log.warn(kind === "camera" ? "Failed to set active camera device" : "Failed to set active microphone device", error);
      // The podium kept its device: the select shows it again.
      setDevices((current) => (current[kind] === id ? { ...current, [kind]: previous } : current));
      toast.error(t("podium.errors.deviceUpdateFailed"));
    }
  };

  const blocker = selected ? podiumBlocker(selected) : null;
  const phaseText = `${t(`podium.phases.${phase}`)}${loadingMessage ? `: ${loadingMessage}` : ""}`;
  const takeoverTarget = useMemo(() => selected, [selected]);

  return (
    <div className="mx-auto flex w-full max-w-4xl flex-col gap-6 p-4 sm:p-8" data-testid="podium-page" data-phase={phase}>
      <p className="sr-only" aria-live="polite" data-testid="podium-phase">
        {phaseText}
      </p>
      {phase === "STANDBY" && (
        <section className="flex flex-col gap-5">
          <header className="flex flex-wrap items-center gap-3">
            {!recordingId && (
              <Button variant="ghost" size="sm" onClick={goToDashboard}>
                {t("common.back")}
              </Button>
            )}
            <h1 className="font-heading text-2xl font-semibold">{t("podium.title")}</h1>
          </header>
          <p className="text-muted-foreground">{t("podium.standbyInfo")}</p>
          <div className="flex items-center justify-between gap-3">
            <h2 className="text-lg font-semibold">{t("podium.cameraList.heading")}</h2>
            <Button variant="outline" size="sm" disabled={refreshing} onClick={() => void refreshNow()}>
              {refreshing ? t("podium.actions.refreshing") : t("podium.actions.refresh")}
            </Button>
          </div>
          {podiums === null ? (
            <p className="flex items-center gap-2 text-muted-foreground">
              <Spinner /> {t("podium.cameraList.loading")}
            </p>
          ) : podiums.length === 0 ? (
            <p className="text-muted-foreground">{t("podium.cameraList.empty")}</p>
          ) : (
            <StandbyList podiums={podiums} selectedId={selectedId} now={now} onSelect={choose} />
          )}
          {selected && selected.isOnline && selected.cameraPermission !== null && selected.cameraPermission !== "authorized" && (
            <p role="status" className="text-sm text-status-warning-foreground">{t("podium.permission.cameraBlocked")}</p>
          )}
          {selected && selected.isOnline && selected.microphonePermission !== null && selected.microphonePermission !== "authorized" && (
            <p role="status" className="text-sm text-status-warning-foreground">{t("podium.permission.microphoneBlocked")}</p>
          )}
          <div className="flex flex-col gap-2">
            <Label htmlFor="podium-title">{t("podium.sessionTitle.label")}</Label>
            <Input
              id="podium-title"
              value={streamName}
              placeholder={t("podium.sessionTitle.placeholder")}
              readOnly={ownSession !== null}
              aria-describedby={ownSession ? "podium-title-locked" : undefined}
              onChange={(event) => store().setStreamName(event.target.value)}
            />
            {ownSession && (
              <p id="podium-title-locked" className="text-sm text-muted-foreground">
                {t("podium.sessionTitle.resumingExisting")}
              </p>
            )}
          </div>
          <div>
            <Button disabled={!selected || blocker !== null} onClick={() => selected && void proceedOn(selected)}>
              {t("podium.actions.proceed")}
            </Button>
          </div>
        </section>
      )}
      {phase === "PREPARE_PREVIEW" && (
        <p className="flex items-center justify-center gap-3 py-24 text-muted-foreground">
          <Spinner /> {loadingMessage}
        </p>
      )}
      {phase === "PREVIEWING" && selected && (
        <PreviewPanel
          podium={selected}
          credentials={credentials}
          offline={podiumOffline}
          devices={devices}
          onChooseDevice={(kind, id) => void chooseDevice(kind, id)}
          lifecycle={lifecycle}
          recordingId={recordingId}
          isRecording={isRecording}
          elapsedMs={shownMs}
        />
      )}
      <PodiumDialogs
        lifecycle={lifecycle}
        podium={takeoverTarget}
        now={now}
        loadingMessage={loadingMessage}
        notice={notice}
        onNoticeClose={() => setNotice(null)}
        onGoToDashboard={() => {
          lifecycle.setProcessingOpen(false);
          goToDashboard();
        }}
      />
    </div>
  );
}
