import { act, renderHook } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { playbackKeyAction } from "./use-playback-keys.ts";
import { TIME_REFRESH_MS, useIsPlaying, usePlaybackControls } from "./use-playback-controller.ts";

afterEach(() => vi.useRealTimers());

describe("whether the media plays", () => {
  it("re-renders what shows it on play, pause and the element's own events, never the holder of the controls", () => {
    let holderRenders = 0;
    const holder = renderHook(() => {
      holderRenders += 1;
      return usePlaybackControls("https://media.invalid/talk.webm", false);
    });
    const controls = holder.result.current;
    const media = controls.mediaElement!;
    const follower = renderHook(() => useIsPlaying(controls));
    const rendered = holderRenders;
    const shown: boolean[] = [];
    const step = (change: () => void) => {
      act(change);
      shown.push(follower.result.current);
    };

    step(() => controls.handlePlay());
    // The element's own play event after the button's says nothing new.
    step(() => void media.dispatchEvent(new Event("play")));
    step(() => controls.handlePause());
    step(() => void media.dispatchEvent(new Event("play")));
    step(() => void media.dispatchEvent(new Event("ended")));
    expect(shown).toEqual([true, true, false, true, false]);
    expect(holderRenders).toBe(rendered);
  });

  it("refreshes the time from the element only while it plays, and K asks for the other state", () => {
    vi.useFakeTimers();
    const { result } = renderHook(() => usePlaybackControls("https://media.invalid/talk.webm", false));
    const controls = result.current;
    const media = controls.mediaElement!;
    expect(playbackKeyAction("k", controls)).toBe(controls.handlePlay);

    act(() => controls.handlePlay());
    expect(playbackKeyAction("k", controls)).toBe(controls.handlePause);
    media.currentTime = 5;
    act(() => void vi.advanceTimersByTime(TIME_REFRESH_MS));
    expect(controls.getCurrentTimeMs()).toBe(5_000);

    act(() => controls.handlePause());
    media.currentTime = 9;
    act(() => void vi.advanceTimersByTime(TIME_REFRESH_MS * 3));
    expect(controls.getCurrentTimeMs()).toBe(5_000);
    expect(playbackKeyAction("k", controls)).toBe(controls.handlePlay);
  });
});
