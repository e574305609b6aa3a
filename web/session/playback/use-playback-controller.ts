// The one media element of the main window and what controls it: play, pause, seek, skips,
// volume, rate, and the playback time that every panel follows.
import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import { PlaybackTimeStore } from "./playback-time.ts";

export const PLAYBACK_RATES = [0.5, 0.75, 1, 1.25, 1.5, 1.75, 2] as const;
export const SKIP_MS = 10_000;
export const TIME_REFRESH_MS = 150;

export interface PlaybackController {
  isPlaying: boolean;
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
}

export function usePlaybackController(mediaUrl: string | null, isVideo: boolean): PlaybackController {
  const time = useMemo(() => new PlaybackTimeStore(), []);
  const [element, setElement] = useState<HTMLMediaElement | null>(null);
  const [isPlaying, setIsPlaying] = useState(false);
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
      ["play", () => setIsPlaying(true)],
      ["pause", () => setIsPlaying(false)],
      [
        "ended",
        () => {
          setIsPlaying(false);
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
      setIsPlaying(false);
      setMediaDurationMs(null);
    };
  }, [mediaUrl, isVideo, time]);

  useEffect(() => {
    if (!isPlaying || !element) return;
    const timer = setInterval(() => {
      // After the end the position stays at 0 until playback starts again.
      if (!element.ended) time.set(element.currentTime * 1000);
    }, TIME_REFRESH_MS);
    return () => clearInterval(timer);
  }, [isPlaying, element, time]);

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
    void media.play().catch(() => setIsPlaying(false));
    setIsPlaying(true);
  }, []);

  const handlePause = useCallback(() => {
    elementRef.current?.pause();
    setIsPlaying(false);
  }, []);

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
    isPlaying,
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
  };
}
