import { act, cleanup, renderHook } from "@testing-library/react";
import { afterEach, beforeEach, expect, it, vi } from "vitest";
import type { ActivePodiumSession } from "../../podium/api/index.ts";
import { ACTIVE_PODIUM_POLL_MS, useActivePodiumSession } from "./use-active-podium-session.ts";

const session = (sessionId: string): ActivePodiumSession => ({ sessionId, title: null, status: "recording", startedAt: null, podium: { id: "p1", name: "Hall", hardwareId: null } });

let visibility: DocumentVisibilityState;
function setVisibility(value: DocumentVisibilityState) {
  visibility = value;
  act(() => void document.dispatchEvent(new Event("visibilitychange")));
}

beforeEach(() => {
  vi.useFakeTimers();
  visibility = "visible";
  vi.spyOn(document, "visibilityState", "get").mockImplementation(() => visibility);
});
afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

it("polls nothing while disabled", async () => {
  const fetch = vi.fn(async () => session("s1"));
  const { result } = renderHook(() => useActivePodiumSession(false, fetch));
  await act(() => vi.advanceTimersByTimeAsync(5 * ACTIVE_PODIUM_POLL_MS));
  expect(fetch).not.toHaveBeenCalled();
  expect(result.current.activePodiumSession).toBeNull();
});

it("polls at once and every 30 s while visible, none while hidden, one on return", async () => {
  const fetch = vi.fn(async () => session("s1"));
  const { result } = renderHook(() => useActivePodiumSession(true, fetch));
  await act(() => vi.advanceTimersByTimeAsync(ACTIVE_PODIUM_POLL_MS));
  expect(fetch).toHaveBeenCalledTimes(2);
  expect(result.current.activePodiumSession?.sessionId).toBe("s1");
  setVisibility("hidden");
  await act(() => vi.advanceTimersByTimeAsync(4 * ACTIVE_PODIUM_POLL_MS));
  expect(fetch).toHaveBeenCalledTimes(2);
  setVisibility("visible");
  expect(fetch).toHaveBeenCalledTimes(3);
});

it("an older answer arriving after a newer one is dropped", async () => {
  const pending: ((value: ActivePodiumSession | null) => void)[] = [];
  const fetch = vi.fn(() => new Promise<ActivePodiumSession | null>((resolve) => pending.push(resolve)));
  const { result } = renderHook(() => useActivePodiumSession(true, fetch));
  setVisibility("visible"); // a second poll while the first is out
  await act(async () => pending[1]!(null));
  await act(async () => pending[0]!(session("old")));
  expect(result.current.activePodiumSession).toBeNull();
});

it("a stopped session stays hidden while still reported; another session shows; a failure keeps what is shown", async () => {
  const fetch = vi.fn<() => Promise<ActivePodiumSession | null>>(async () => session("s1"));
  const { result } = renderHook(() => useActivePodiumSession(true, fetch));
  await act(() => vi.advanceTimersByTimeAsync(0));
  act(() => result.current.markPodiumSessionStopped("s1"));
  expect(result.current.activePodiumSession).toBeNull();
  await act(() => vi.advanceTimersByTimeAsync(ACTIVE_PODIUM_POLL_MS));
  expect(result.current.activePodiumSession).toBeNull();
  fetch.mockResolvedValue(session("s2"));
  await act(() => vi.advanceTimersByTimeAsync(ACTIVE_PODIUM_POLL_MS));
  expect(result.current.activePodiumSession?.sessionId).toBe("s2");
  fetch.mockRejectedValue(new Error("403"));
  await act(() => vi.advanceTimersByTimeAsync(ACTIVE_PODIUM_POLL_MS));
  expect(result.current.activePodiumSession?.sessionId).toBe("s2");
});
