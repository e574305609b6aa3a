// The viewer's keys for the floating bar: Mod+; toggles nudge mode, Mod+arrows nudge, arrows
// nudge in nudge mode, Escape leaves it. None but Escape act while keys go to text.
import { useEffect, useRef } from "react";
import { isMacPlatform } from "../../app/core/platform.ts";
import type { NudgeDirection } from "../playback/playback-bar.tsx";
import { isTypingTarget } from "../playback/typing-target.ts";

const ARROWS: Record<string, NudgeDirection> = { ArrowUp: "up", ArrowDown: "down", ArrowLeft: "left", ArrowRight: "right" };

export interface ViewerShortcutState {
  floating: boolean;
  nudgeMode: boolean;
  setNudgeMode(on: boolean): void;
  nudge(direction: NudgeDirection): void;
}

export type ShortcutAction = { kind: "toggle" } | { kind: "leave" } | { kind: "nudge"; direction: NudgeDirection };

export function viewerShortcut(event: Pick<KeyboardEvent, "key" | "ctrlKey" | "metaKey" | "altKey" | "shiftKey">, state: Pick<ViewerShortcutState, "floating" | "nudgeMode">, typing: boolean, mac: boolean): ShortcutAction | null {
  if (event.key === "Escape") return state.nudgeMode ? { kind: "leave" } : null;
  if (typing || !state.floating || event.altKey) return null;
  const mod = mac ? event.metaKey && !event.ctrlKey : event.ctrlKey && !event.metaKey;
  if (mod && event.key === ";") return { kind: "toggle" };
  const direction = ARROWS[event.key];
  if (!direction) return null;
  if (mod || (state.nudgeMode && !event.ctrlKey && !event.metaKey && !event.shiftKey)) return { kind: "nudge", direction };
  return null;
}

export function useViewerShortcuts(state: ViewerShortcutState): void {
  const latest = useRef(state);
  latest.current = state;
  useEffect(() => {
    const onKeyDown = (event: KeyboardEvent) => {
      const current = latest.current;
      const action = viewerShortcut(event, current, isTypingTarget(event.target), isMacPlatform);
      if (!action) return;
      event.preventDefault();
      if (action.kind === "toggle") current.setNudgeMode(!current.nudgeMode);
      else if (action.kind === "leave") current.setNudgeMode(false);
      else current.nudge(action.direction);
    };
    window.addEventListener("keydown", onKeyDown);
    return () => window.removeEventListener("keydown", onKeyDown);
  }, []);
}
