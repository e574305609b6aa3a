// K, J, L and M control playback while the viewer is shown, except during the tour and while
// keys go to text.
import { useEffect, useRef } from "react";
import { useOnboardingStore } from "../../app/stores/onboarding-store.ts";
import { isTypingTarget } from "./typing-target.ts";
import type { PlaybackControls } from "./use-playback-controller.ts";

export function playbackKeyAction(key: string, controller: PlaybackControls): (() => void) | null {
  switch (key.toLowerCase()) {
    case "k":
      return controller.getIsPlaying() ? controller.handlePause : controller.handlePlay;
    case "j":
      return controller.handleSkipBack;
    case "l":
      return controller.handleSkipForward;
    case "m":
      return controller.handleToggleMute;
    default:
      return null;
  }
}

export function usePlaybackKeys(controller: PlaybackControls, active: boolean): void {
  const tourRunning = useOnboardingStore((state) => state.running);
  const latest = useRef(controller);
  latest.current = controller;
  useEffect(() => {
    if (!active || tourRunning) return;
    const onKeyDown = (event: KeyboardEvent) => {
      if (event.ctrlKey || event.metaKey || event.altKey || event.defaultPrevented || isTypingTarget(event.target)) return;
      const action = playbackKeyAction(event.key, latest.current);
      if (!action) return;
      event.preventDefault();
      action();
    };
    window.addEventListener("keydown", onKeyDown);
    return () => window.removeEventListener("keydown", onKeyDown);
  }, [active, tourRunning]);
}
