import "../../i18n/index.ts";
import { act, cleanup, renderHook } from "@testing-library/react";
import { useRef } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { apiJson } from "../../app/api/client.ts";
import { ApiError } from "../../app/api/api-error.ts";
import { useInstructorStore } from "../../app/stores/instructor-store.ts";
import { StopwatchEngine, type StopwatchHandle } from "./stopwatch.tsx";
import { LIMIT_PAUSE_RETRY_MS, useRecordingLifecycle } from "./use-recording-lifecycle.ts";

vi.mock("../../app/core/logger.ts", () => import("../../app/services/testing/captured-log.ts"));
vi.mock("../../app/api/client.ts", () => ({ apiJson: vi.fn() }));
const toasts = vi.hoisted(() => ({ error: [] as string[], info: [] as string[] }));
vi.mock("sonner", () => ({ toast: { error: (text: string) => toasts.error.push(text), info: (text: string) => toasts.info.push(text), success: vi.fn() } }));

// Whole page renders under fake timers: slow on a busy machine.
vi.setConfig({ testTimeout: 30_000 });

const api = vi.mocked(apiJson);
const sent = () => api.mock.calls.map(([path, options]) => `${path} ${JSON.stringify((options as { body?: unknown } | undefined)?.body ?? null)}`);
const restartPreview = vi.fn(async () => true);
const takeover = vi.fn(async () => true);

function useSubject() {
  const state = useInstructorStore();
  const limit = useRef<(ms: number) => void>(() => {});
  const stopwatch = useRef<StopwatchHandle | null>(null);
  stopwatch.current ??= new StopwatchEngine({ onShow: () => {}, onAnnounce: () => {}, onLimit: (ms) => limit.current(ms) });
  const lifecycle = useRecordingLifecycle({
    podiumId: state.selectedPodiumId,
    recordingId: state.recordingId,
    isRecording: state.isRecording,
    title: state.streamName,
    folderId: "3f2b0c7e-1111-4a2b-9c3d-444455556666",
    stopwatch,
    restartPreview,
    takeover,
  });
  limit.current = lifecycle.handleMaxTimeReached;
  return { lifecycle, stopwatch: stopwatch.current };
}

beforeEach(() => {
  vi.useFakeTimers();
  api.mockReset();
  toasts.error.length = 0;
  restartPreview.mockClear();
  useInstructorStore.getState().reset();
  useInstructorStore.getState().selectPodium("p1", "hw1");
  useInstructorStore.getState().setStreamName("Hall - 1 May");
});
afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

describe("the recording limit", () => {
  it("pauses 10 s after a restore at 2:59:50, toasts only once the pause went through, and retries a failed pause", async () => {
    api.mockRejectedValueOnce(new ApiError(500, null)).mockResolvedValue(undefined);
    const { result } = renderHook(useSubject);
    act(() => result.current.lifecycle.resumeOwnSession("s1", new Date(Date.now() - (10_800_000 - 10_000)).toISOString(), false));
    await act(() => vi.advanceTimersByTimeAsync(10_000));
    expect(sent()).toEqual(['/self/sessions/s1/pause-podium-recording {"podiumId":"p1"}']);
    expect(toasts.error).toEqual(["Could not pause or resume the recording."]);
    expect(useInstructorStore.getState().isRecording).toBe(true);

    await act(() => vi.advanceTimersByTimeAsync(LIMIT_PAUSE_RETRY_MS));
    expect(sent()).toHaveLength(2);
    expect(toasts.error.at(-1)).toBe("Time limit reached at 03:00:00. Recording paused. End the session to save it.");
    expect(useInstructorStore.getState().isRecording).toBe(false);
    expect(result.current.stopwatch.isRunning()).toBe(false);

    await act(() => result.current.lifecycle.handlePauseToggle());
    expect(toasts.error.at(-1)).toBe("The time limit has been reached. End the session to save it.");
    await act(() => vi.advanceTimersByTimeAsync(3 * LIMIT_PAUSE_RETRY_MS));
    expect(sent()).toHaveLength(2);
  });
});

describe("commands", () => {
  it.each([
    ["a 409 opens the takeover confirmation", new ApiError(409, null), [], true],
    ["a 422 permission refusal is told", new ApiError(422, { code: "podium-permission-denied" }), ["The Podium doesn't have permission to use its camera or microphone."], false],
    ["anything else fails the start", new ApiError(500, null), ["Could not start recording. Please try again."], false],
  ])("start: %s", async (_, failure, shown, takeoverOpen) => {
    api.mockRejectedValueOnce(failure);
    const { result } = renderHook(useSubject);
    await act(async () => result.current.lifecycle.handleToggleRecording());
    expect(toasts.error).toEqual(shown);
    expect(result.current.lifecycle.takeoverOpen).toBe(takeoverOpen);
    expect(result.current.lifecycle.recordingToggleBusy).toBe(false);
    expect(useInstructorStore.getState().recordingId).toBeNull();
  });

  it("start files into the shared folder; end opens the saved dialog; discard restarts the preview", async () => {
    api.mockResolvedValueOnce({ status: "success", data: { sessionId: "s9" } }).mockResolvedValue(undefined);
    const { result } = renderHook(useSubject);
    await act(async () => result.current.lifecycle.handleToggleRecording());
    expect(sent()[0]).toBe('/self/sessions/start-podium-recording {"podiumId":"p1","title":"Hall - 1 May","folderId":"3f2b0c7e-1111-4a2b-9c3d-444455556666"}');
    expect(useInstructorStore.getState()).toMatchObject({ recordingId: "s9", isRecording: true });
    expect(result.current.stopwatch.isRunning()).toBe(true);

    act(() => result.current.lifecycle.handleToggleRecording());
    expect(result.current.lifecycle.endSessionOpen).toBe(true);
    await act(() => result.current.lifecycle.handleConfirmEndSession());
    expect(result.current.lifecycle).toMatchObject({ endSessionOpen: false, processingOpen: true });
    expect(useInstructorStore.getState()).toMatchObject({ recordingId: null, isRecording: false });

    act(() => result.current.lifecycle.resumeOwnSession("s10", null, true));
    expect(useInstructorStore.getState()).toMatchObject({ recordingId: "s10", isRecording: false });
    restartPreview.mockResolvedValueOnce(false);
    await act(() => result.current.lifecycle.handleConfirmDiscard());
    expect(sent().at(-1)).toBe('/self/sessions/s10/discard-podium-recording {"podiumId":"p1"}');
    expect(restartPreview).toHaveBeenCalledTimes(1);
    expect(toasts.error).toEqual(["The recording was deleted, but the preview could not restart."]);
    expect(useInstructorStore.getState().recordingId).toBeNull();
  });

  it("a failed end keeps the recording and closes the confirmation", async () => {
    api.mockRejectedValue(new ApiError(500, null));
    const { result } = renderHook(useSubject);
    act(() => result.current.lifecycle.resumeOwnSession("s1", "not a date", false));
    act(() => result.current.lifecycle.setEndSessionOpen(true));
    await act(() => result.current.lifecycle.handleConfirmEndSession());
    expect(toasts.error).toEqual(["Could not stop recording."]);
    expect(result.current.lifecycle).toMatchObject({ endSessionOpen: false, processingOpen: false });
    expect(useInstructorStore.getState()).toMatchObject({ recordingId: "s1", isRecording: true });
  });
});
