// The playback time, kept outside component state: the controller writes it, and every panel
// that follows playback subscribes to it through the viewer's context.
import { createContext, useContext, useSyncExternalStore } from "react";

export interface PlaybackTimeSource {
  subscribeTime(listener: (timeMs: number) => void): () => void;
  getCurrentTimeMs(): number;
}

export class PlaybackTimeStore implements PlaybackTimeSource {
  private time = 0;
  private readonly listeners = new Set<(timeMs: number) => void>();

  set(timeMs: number): void {
    if (timeMs === this.time) return;
    this.time = timeMs;
    for (const listener of [...this.listeners]) listener(timeMs);
  }

  subscribeTime = (listener: (timeMs: number) => void): (() => void) => {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  };

  getCurrentTimeMs = (): number => this.time;
}

const STILL: PlaybackTimeSource = { subscribeTime: () => () => undefined, getCurrentTimeMs: () => 0 };

export const PlaybackTimeContext = createContext<PlaybackTimeSource>(STILL);

/** The playback time source of the viewer (outside one, a time that is always 0). */
export const usePlaybackTimeSource = (): PlaybackTimeSource => useContext(PlaybackTimeContext);

/** The playback time, re-rendering the caller on each change. */
export function usePlaybackTimeMs(source: PlaybackTimeSource = usePlaybackTimeSource()): number {
  return useSyncExternalStore(source.subscribeTime, source.getCurrentTimeMs, source.getCurrentTimeMs);
}
