// The one media element of the main window and what controls it: play, pause, seek, skips,
// volume, rate, and the playback time that every panel follows.
import { useCallback, useEffect, useMemo, useRef, useState, useSyncExternalStore } from "react";
import { PlaybackTimeStore } from "./playback-time.ts";

export const PLAYBACK_RATES = [0.5, 0.75, 1, 1.25, 1.5, 1.75, 2] as const;
export const SKIP_MS = 10_000;
export const TIME_REFRESH_MS = 150;

/**
 * Whether the media plays, kept outside component state: a play or pause re-renders what shows it
 * (the play button), not the whole viewer that holds the controls.
 */
export class PlayingStore {
  private playing = false;
  private readonly listeners = new Set<() => void>();

  set(playing: boolean): void {
    if (playing === this.playing) return;
    this.playing = playing;
    for (const listener of [...this.listeners]) listener();
  }

  subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  };

  get = (): boolean => this.playing;
}

/** The controls of the media; whether it plays is read or followed, not held in the owner's state. */
export interface PlaybackControls {
  volume: number;
  isMuted: boolean;
  playbackRate: number;
  mediaElement: HTMLMediaElement | null;
  mediaDurationMs: number | null;
  handlePlay(): void;
  handlePause(): void;
  handleSeek(timeMs: number): void;
  handleSkipBack(): void;
  handleSkipForward(): void;
  handleVolumeChange(volume: number): void;
  handleToggleMute(): void;
  handlePlaybackRateChange(rate: number): void;
  subscribeTime: PlaybackTimeStore["subscribeTime"];
  getCurrentTimeMs(): number;
  subscribePlaying: PlayingStore["subscribe"];
  getIsPlaying(): boolean;
}

/** The controls with whether the media plays, for a caller that shows it and re-renders with it. */
export interface PlaybackController extends PlaybackControls {
  isPlaying: boolean;
}

/** Whether the media plays, re-rendering the caller on each change. */
export function useIsPlaying(controls: Pick<PlaybackControls, "subscribePlaying" | "getIsPlaying">): boolean {
  return useSyncExternalStore(controls.subscribePlaying, controls.getIsPlaying, controls.getIsPlaying);
}

export function usePlaybackController(mediaUrl: string | null, isVideo: boolean): PlaybackController {
  const controls = usePlaybackControls(mediaUrl, isVideo);
  return { ...controls, isPlaying: useIsPlaying(controls) };
}

export function usePlaybackControls(mediaUrl: string | null, isVideo: boolean): PlaybackControls {
  const time = useMemo(() => new PlaybackTimeStore(), []);
  const playing = useMemo(() => new PlayingStore(), []);
  const [element, setElement] = useState<HTMLMediaElement | null>(null);
  const [volume, setVolume] = useState(1);
  const [isMuted, setIsMuted] = useState(false);
  const [playbackRate, setPlaybackRate] = useState(1);
  const [mediaDurationMs, setMediaDurationMs] = useState<number | null>(null);
  const elementRef = useRef<HTMLMediaElement | null>(null);

  useEffect(() => {
    if (!mediaUrl) return;
    const media = document.createElement(isVideo ? "video" : "audio");
    media.preload = "auto";
    media.src = mediaUrl;
    const fromElement = () => time.set(media.currentTime * 1000);
    const readDuration = () => {
      if (Number.isFinite(media.duration)) setMediaDurationMs(media.duration * 1000);
    };
    const listeners: [string, () => void][] = [
      ["play", () => playing.set(true)],
      ["pause", () => playing.set(false)],
      [
        "ended",
        () => {
          playing.set(false);
          time.set(0);
        },
      ],
      ["seeked", fromElement],
      ["loadedmetadata", readDuration],
      ["durationchange", readDuration],
      ["volumechange", () => setIsMuted(media.muted)],
    ];
    for (const [name, listener] of listeners) media.addEventListener(name, listener);
    elementRef.current = media;
    setElement(media);
    time.set(0);
    return () => {
      for (const [name, listener] of listeners) media.removeEventListener(name, listener);
      media.pause();
      media.removeAttribute("src");
      media.load();
      media.remove();
      elementRef.current = null;
      setElement(null);
      playing.set(false);
      setMediaDurationMs(null);
    };
  }, [mediaUrl, isVideo, time, playing]);

  useEffect(() => {
    if (!element) return;
    let timer: ReturnType<typeof setInterval> | undefined;
    const follow = () => {
      clearInterval(timer);
      timer = undefined;
      if (!playing.get()) return;
      timer = setInterval(() => {
        // After the end the position stays at 0 until playback starts again.
        if (!element.ended) time.set(element.currentTime * 1000);
      }, TIME_REFRESH_MS);
    };
    follow();
    const stop = playing.subscribe(follow);
    return () => {
      stop();
      clearInterval(timer);
    };
  }, [element, time, playing]);

  const handleSeek = useCallback(
    (timeMs: number) => {
      const media = elementRef.current;
      if (!media) return;
      const durationMs = Number.isFinite(media.duration) ? media.duration * 1000 : Infinity;
      const target = Math.min(Math.max(0, timeMs), durationMs);
      media.currentTime = target / 1000;
      time.set(target);
    },
    [time],
  );

  const handlePlay = useCallback(() => {
    const media = elementRef.current;
    if (!media) return;
    void media.play().catch(() => playing.set(false));
    playing.set(true);
  }, [playing]);

  const handlePause = useCallback(() => {
    elementRef.current?.pause();
    playing.set(false);
  }, [playing]);

  const handleVolumeChange = useCallback((next: number) => {
    const value = Math.min(1, Math.max(0, next));
    setVolume(value);
    const media = elementRef.current;
    if (!media) return;
    media.volume = value;
    media.muted = value === 0;
    setIsMuted(value === 0);
  }, []);

  const handleToggleMute = useCallback(() => {
    const media = elementRef.current;
    if (!media) return;
    media.muted = !media.muted;
    setIsMuted(media.muted);
  }, []);

  const handlePlaybackRateChange = useCallback((rate: number) => {
    setPlaybackRate(rate);
    if (elementRef.current) elementRef.current.playbackRate = rate;
  }, []);

  return {
    volume,
    isMuted,
    playbackRate,
    mediaElement: element,
    mediaDurationMs,
    handlePlay,
    handlePause,
    handleSeek,
    handleSkipBack: useCallback(() => handleSeek(Math.max(0, time.getCurrentTimeMs() - SKIP_MS)), [handleSeek, time]),
    handleSkipForward: useCallback(() => handleSeek(time.getCurrentTimeMs() + SKIP_MS), [handleSeek, time]),
    handleVolumeChange,
    handleToggleMute,
    handlePlaybackRateChange,
    subscribeTime: time.subscribeTime,
    getCurrentTimeMs: time.getCurrentTimeMs,
    subscribePlaying: playing.subscribe,
    getIsPlaying: playing.get,
  };
}
