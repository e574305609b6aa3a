// Watches the podium while a recording is in progress: a lost connection (two offline polls in
// a row), a recording ended on the device (two "ended" polls after it was seen live), a
// takeover by another user, and device failures, which it keeps listening for a while after
// the recording has ended.
import { useEffect, useRef, useState } from "react";
import { createLogger } from "../../app/core/logger.ts";
import type { PodiumDeviceError, PodiumRecord } from "../../app/records/podium.ts";
import { PodiumsApi } from "../api/index.ts";

const log = createLogger("PodiumWatchdog");

export const WATCHDOG_POLL_MS = 10_000;
export const GRACE_POLLS = 18;

export type WatchdogAlert =
  | { kind: "deviceError"; deviceError: PodiumDeviceError }
  | { kind: "preempted" }
  | { kind: "endedExternally"; deviceError: PodiumDeviceError | null };

export type FetchPodium = (podiumId: string, signal: AbortSignal) => Promise<PodiumRecord>;

interface Watch {
  podiumId: string;
  recordingId: string;
  timer: ReturnType<typeof setInterval>;
  abort: AbortController;
  offlinePolls: number;
  endedPolls: number;
  preemptedReported: boolean;
  endedReported: boolean;
}

interface Grace {
  timer: ReturnType<typeof setInterval>;
  abort: AbortController;
  polls: number;
}

export interface WatchdogEvents {
  fetchPodium: FetchPodium;
  onAlert(alert: WatchdogAlert): void;
  onOffline(offline: boolean): void;
}

const isBusy = (podium: PodiumRecord) => podium.status === "recording" || podium.status === "paused";

export class RecordingWatchdog {
  private watch: Watch | null = null;
  private grace: Grace | null = null;
  private seenLive = false;
  private lastReportedAt: string | null = null;
  private lastPodiumId: string | null = null;
  private lastRecordingId: string | null = null;

  constructor(private readonly events: WatchdogEvents) {}

  /** The pair to watch; a recording id that becomes empty starts the grace polls. */
  setWatch(podiumId: string | null, recordingId: string | null): void {
    if (this.watch && this.watch.podiumId === podiumId && this.watch.recordingId === recordingId) return;
    const wasWatching = this.watch !== null;
    this.stopWatch();
    if (podiumId && recordingId) {
      this.stopGrace();
      if (recordingId !== this.lastRecordingId) this.lastReportedAt = null;
      this.lastPodiumId = podiumId;
      this.lastRecordingId = recordingId;
      this.startWatch(podiumId, recordingId);
    } else if (!recordingId && wasWatching && this.lastPodiumId && this.lastRecordingId) {
      this.startGrace(this.lastPodiumId, this.lastRecordingId);
    }
  }

  /** The recording was adopted live: an ended recording counts without a poll seeing it live first. */
  markSeenLive = (): void => {
    this.seenLive = true;
  };

  dispose(): void {
    this.stopWatch();
    this.stopGrace();
    this.lastPodiumId = null;
    this.lastRecordingId = null;
  }

  private startWatch(podiumId: string, recordingId: string): void {
    const watch: Watch = {
      podiumId,
      recordingId,
      abort: new AbortController(),
      timer: setInterval(() => void this.poll(watch), WATCHDOG_POLL_MS),
      offlinePolls: 0,
      endedPolls: 0,
      preemptedReported: false,
      endedReported: false,
    };
    this.watch = watch;
  }

  private stopWatch(): void {
    if (!this.watch) return;
    clearInterval(this.watch.timer);
    this.watch.abort.abort();
    this.watch = null;
    this.seenLive = false;
    this.events.onOffline(false);
  }

  private startGrace(podiumId: string, recordingId: string): void {
    const grace: Grace = { abort: new AbortController(), polls: 0, timer: setInterval(() => void this.gracePoll(grace, podiumId, recordingId), WATCHDOG_POLL_MS) };
    this.grace = grace;
  }

  private stopGrace(): void {
    if (!this.grace) return;
    clearInterval(this.grace.timer);
    this.grace.abort.abort();
    this.grace = null;
  }

  private reportDeviceError(podium: PodiumRecord, recordingId: string): PodiumDeviceError | null {
    const error = podium.deviceError;
    if (!error || error.sessionId !== recordingId) return null;
    if (error.at !== this.lastReportedAt) {
      this.lastReportedAt = error.at;
      this.events.onAlert({ kind: "deviceError", deviceError: error });
    }
    return error;
  }

  private async poll(watch: Watch): Promise<void> {
    let podium: PodiumRecord;
    try {
      podium = await this.events.fetchPodium(watch.podiumId, watch.abort.signal);
    } catch (error) {
      if (!watch.abort.signal.aborted) log.warn("Watchdog poll failed", error);
      return;
    }
    if (this.watch !== watch) return;
    if (!podium.isOnline) {
      watch.offlinePolls += 1;
      if (watch.offlinePolls >= 2) this.events.onOffline(true);
      watch.endedPolls = 0;
      return;
    }
    watch.offlinePolls = 0;
    this.events.onOffline(false);
    const deviceError = this.reportDeviceError(podium, watch.recordingId);
    const session = podium.activeSession;
    if (isBusy(podium) && session && session.sessionId !== watch.recordingId) {
      if (!watch.preemptedReported) {
        watch.preemptedReported = true;
        this.events.onAlert({ kind: "preempted" });
      }
      return;
    }
    if (isBusy(podium)) {
      this.seenLive = true;
      watch.endedPolls = 0;
      return;
    }
    if (podium.status === "standby" && !session && this.seenLive) {
      watch.endedPolls += 1;
      if (watch.endedPolls >= 2 && !watch.endedReported) {
        watch.endedReported = true;
        this.events.onAlert({ kind: "endedExternally", deviceError });
      }
      return;
    }
    watch.endedPolls = 0;
  }

  private async gracePoll(grace: Grace, podiumId: string, recordingId: string): Promise<void> {
    grace.polls += 1;
    const last = grace.polls >= GRACE_POLLS;
    if (last) clearInterval(grace.timer);
    try {
      const podium = await this.events.fetchPodium(podiumId, grace.abort.signal);
      if (this.grace === grace) this.reportDeviceError(podium, recordingId);
    } catch (error) {
      if (!grace.abort.signal.aborted) log.warn("Post-stop grace poll failed", error);
    }
    if (last && this.grace === grace) this.grace = null;
  }
}

export function useRecordingWatchdog(
  podiumId: string | null,
  recordingId: string | null,
  onAlert: (alert: WatchdogAlert) => void,
  fetchPodium: FetchPodium = (id, signal) => PodiumsApi.getPodium(id, signal),
) {
  const [podiumOffline, setPodiumOffline] = useState(false);
  const alert = useRef(onAlert);
  alert.current = onAlert;
  const fetcher = useRef(fetchPodium);
  fetcher.current = fetchPodium;
  const watchdog = useRef<RecordingWatchdog | null>(null);
  watchdog.current ??= new RecordingWatchdog({
    fetchPodium: (id, signal) => fetcher.current(id, signal),
    onAlert: (item) => alert.current(item),
    onOffline: setPodiumOffline,
  });
  useEffect(() => {
    watchdog.current!.setWatch(podiumId, recordingId);
  }, [podiumId, recordingId]);
  useEffect(() => () => watchdog.current!.dispose(), []);
  return { podiumOffline, markSeenLive: watchdog.current.markSeenLive };
}
