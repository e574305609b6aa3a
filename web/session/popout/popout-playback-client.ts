// A pop-out's mirror of the main window's playback: the time, playing state and duration from
// the snapshots, and seek and add-bookmark requests sent back while connected.
import { useEffect, useMemo, useRef, useState } from "react";
import { createLogger, type Logger } from "../../app/core/logger.ts";
import { PlaybackTimeStore, type PlaybackTimeSource } from "../playback/playback-time.ts";
import { popoutBus, type PopoutBus } from "./bus.ts";
import { POPOUT_EVENTS, snapshotEnvelopeSchema, SnapshotReader } from "./protocol.ts";

export interface PopoutPlaybackClient {
  currentTimeMs: number;
  isPlaying: boolean;
  durationMs: number | null;
  /** The mirrored time for panels that follow playback without re-rendering. */
  time: PlaybackTimeSource;
  seek(timeMs: number): void;
  addBookmark(): void;
}

export function usePopoutPlaybackClient(sessionId: string, connected: boolean, options: { bus?: PopoutBus; log?: Logger } = {}): PopoutPlaybackClient {
  const bus = options.bus ?? popoutBus;
  const log = options.log;
  const time = useMemo(() => new PlaybackTimeStore(), []);
  const [state, setState] = useState({ currentTimeMs: 0, isPlaying: false, durationMs: null as number | null });
  const live = useRef(connected);
  live.current = connected;

  useEffect(() => {
    const reader = new SnapshotReader(sessionId, log ?? createLogger("PopoutPlaybackClient"), ["playback"], false);
    return bus.listen(POPOUT_EVENTS.sessionState, snapshotEnvelopeSchema, (snapshot) => {
      const playback = reader.read(snapshot)?.playback;
      if (!playback) return;
      time.set(playback.currentTimeMs);
      setState(playback);
    });
  }, [bus, log, sessionId, time]);

  return useMemo(
    () => ({
      ...state,
      time,
      seek: (timeMs: number) => {
        if (live.current) void bus.sendToMain(POPOUT_EVENTS.seekRequest, { sessionId, timeMs });
      },
      addBookmark: () => {
        if (live.current) void bus.sendToMain(POPOUT_EVENTS.addBookmark, { sessionId });
      },
    }),
    [state, time, bus, sessionId],
  );
}
