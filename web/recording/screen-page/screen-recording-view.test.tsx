// The page body around a scripted engine: start failures, state reports, the shown time and the
// three-hour limit, ends, and a save that is retried after a failed upload.
import "../../i18n/index.ts";
import { act, cleanup, configure, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { CaptureFailure, ScreenCaptureEngine, ScreenCaptureFinish, ScreenCaptureStartOptions } from "../screen/screen-capture-engine.ts";
import { ScreenRecordingView, type ScreenRecordingViewProps } from "./screen-recording-view.tsx";

const toasts = vi.hoisted(() => [] as { kind: string; title: string; options?: { id?: string; description?: string; duration?: number; action?: { label: string; onClick(): void } } }[]);
vi.mock("sonner", () => {
  const record = (kind: string) => (title: string, options?: object) => void toasts.push({ kind, title, options });
  return { toast: { success: record("success"), warning: record("warning"), error: record("error"), info: record("info") } };
});
vi.mock("../../session/viewer/notes-tile.tsx", () => ({ NotesTile: () => <div data-testid="notes" /> }));

// Each test walks the whole page through dialogs; a busy machine needs more than the defaults.
vi.setConfig({ testTimeout: 20_000 });
configure({ asyncUtilTimeout: 5_000 });

const FINISHED: ScreenCaptureFinish = {
  kind: "native",
  recordingId: "screen-recording-v",
  durationMs: 12_000,
  fileSizeBytes: 500,
  sizeUnknown: false,
  droppedVideoFrames: 0,
  droppedSystemAudioBuffers: 5,
  droppedMicrophoneBuffers: 0,
};

class ScriptedEngine implements ScreenCaptureEngine {
  failure: CaptureFailure | null = null;
  options: ScreenCaptureStartOptions | null = null;
  elapsed: number | Error = 0;
  calls: string[] = [];
  async start(options: ScreenCaptureStartOptions) {
    this.calls.push("start");
    this.options = options;
    if (this.failure) return { ok: false as const, failure: this.failure };
    return { ok: true as const, preview: { kind: "frames" as const, subscribe: () => () => {} }, systemLevels: null };
  }
  async pause() {
    this.calls.push("pause");
  }
  async resume() {
    this.calls.push("resume");
  }
  async finish() {
    this.calls.push("finish");
    return FINISHED;
  }
  async discard() {
    this.calls.push("discard");
  }
  async getElapsedMs() {
    if (this.elapsed instanceof Error) throw this.elapsed;
    return this.elapsed;
  }
  dispose() {}
}

let engine: ScriptedEngine;
let props: ScreenRecordingViewProps;

function renderView(overrides: Partial<ScreenRecordingViewProps> = {}) {
  props = {
    captureEngine: engine,
    quality: "balanced",
    onQualityChange: vi.fn(),
    bookmarkCorrelationId: "screen-recording-v",
    notesRoom: "v",
    checkSystemAudioPermission: async () => true,
    onOpenSystemAudioSettings: vi.fn(),
    onActiveChange: vi.fn(),
    onSessionEnded: vi.fn(),
    onFinish: vi.fn(async () => undefined),
    onDiscard: vi.fn(),
    ...overrides,
  };
  return render(<ScreenRecordingView {...props} />);
}

const startButton = () => screen.getByRole("button", { name: "Start recording" });
const time = () => screen.getByTestId("screen-recording-time").textContent;
const saveDialog = () => screen.queryByRole("dialog", { name: "Save screen recording" });
const titles = () => toasts.map((toast) => toast.title);

async function startRecording() {
  fireEvent.click(startButton());
  await screen.findByRole("button", { name: "Finish recording" });
}

/** Sets the engine's time and lets the page read it once. */
async function tick(elapsed: number | Error) {
  engine.elapsed = elapsed;
  await act(async () => {
    await vi.advanceTimersByTimeAsync(1_000);
  });
}

beforeEach(() => {
  toasts.length = 0;
  localStorage.clear();
  engine = new ScriptedEngine();
});
afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

describe("starting", () => {
  it.each([
    [{ kind: "cancelled" }, []],
    [{ kind: "permission" }, ["error Screen recording was blocked"]],
    [{ kind: "source-gone" }, ["error That window is no longer available"]],
    [{ kind: "low-disk" }, ["error Not enough free disk space"]],
    [{ kind: "failed", message: "boom" }, ["error Couldn’t start screen recording"]],
  ] as const)("a failure %j leaves the page idle with %j", async (failure, shown) => {
    engine.failure = failure;
    renderView();
    fireEvent.click(startButton());
    await waitFor(() => expect(engine.calls).toEqual(["start"]));
    expect(startButton()).toBeDefined();
    expect(toasts.map((toast) => `${toast.kind} ${toast.title}`)).toEqual(shown);
    expect(props.onActiveChange).not.toHaveBeenCalledWith(true);
  });

  it("offers Open Settings on a blocked native start, for 10 s", async () => {
    engine.failure = { kind: "permission" };
    renderView();
    fireEvent.click(startButton());
    await waitFor(() => expect(toasts).toHaveLength(1));
    expect(toasts[0]!.options).toMatchObject({ duration: 10_000, description: "Allow Screen Recording for Vantrel in Settings, then try again." });
    toasts[0]!.options!.action!.onClick();
    expect(props.onOpenSystemAudioSettings).toHaveBeenCalled();
  });

  it("shows the notices of the recorder's reports", async () => {
    renderView();
    await startRecording();
    // Told from an effect, which may run just after the button is drawn.
    await waitFor(() => expect(props.onActiveChange).toHaveBeenLastCalledWith(true));
    act(() => {
      engine.options!.onMicLost!("fallbackDefault");
      engine.options!.onMicLost!("denied");
      engine.options!.onWarning!({ state: "lowDisk", reason: "atStart" });
      engine.options!.onSystemAudioUnavailable!(false);
    });
    expect(titles()).toEqual(["Selected microphone unavailable", "Microphone access is off", "Less than an hour of disk space", "System audio needs Screen Recording permission"]);
  });
});

describe("the time and the three-hour limit", () => {
  it("never goes back, counts on over a failed read, warns once at 10,500 s and stops at 10,800 s", async () => {
    // The page reads the engine's time on an interval; everything else runs on real timers.
    vi.useFakeTimers({ toFake: ["setInterval", "clearInterval"] });
    renderView();
    await startRecording();
    await tick(5_400);
    expect(time()).toBe("0:05");
    await tick(3_000);
    expect(time()).toBe("0:05");
    await tick(new Error("host gone"));
    expect(time()).toBe("0:06");
    await tick(10_500_000);
    await tick(10_501_000);
    expect(titles()).toEqual(["5 minutes remaining before the 3 hour recording limit."]);
    await tick(10_800_000);
    expect(time()).toBe("03:00:00");
    expect(toasts.at(-1)).toMatchObject({ title: "Maximum recording length of 3 hours reached. Please save your recording.", options: { id: "screen-recording-cap-reached" } });
    expect(engine.calls).toEqual(["start", "pause"]);
    expect(saveDialog()).not.toBeNull();
    expect(saveDialog()!.textContent).toContain("This recording reached the three-hour limit.");

    // Closing the dialog does not resume; Resume shows the limit again and reopens it.
    fireEvent.click(screen.getByRole("button", { name: "Cancel" }));
    await waitFor(() => expect(saveDialog()).toBeNull());
    fireEvent.click(screen.getByRole("button", { name: "Resume recording" }));
    await waitFor(() => expect(saveDialog()).not.toBeNull());
    expect(engine.calls).not.toContain("resume");
    expect(toasts.filter((toast) => toast.options?.id === "screen-recording-cap-reached")).toHaveLength(2);
  });
});

describe("ends", () => {
  it.each([
    ["osStoppedLowDisk", ["Recording stopped by the system"], "The system stopped this recording to free disk space."],
    ["osStopped", ["Recording stopped by the system"], "The system ended this recording."],
    ["userStopped", [], null],
  ])("%s shows %j and opens the save dialog", async (reason, shown, line) => {
    renderView();
    await startRecording();
    await act(async () => engine.options!.onEnded(reason));
    expect(titles()).toEqual(shown);
    expect(props.onSessionEnded).toHaveBeenCalledTimes(1);
    const text = saveDialog()!.textContent!;
    if (line) expect(text).toContain(line);
    else expect(text).not.toContain("this recording");
    await act(async () => engine.options!.onEnded(reason));
    expect(props.onSessionEnded).toHaveBeenCalledTimes(1);
  });
});

describe("saving", () => {
  it("needs a title, and a retried save finishes once", async () => {
    let attempts = 0;
    const onFinish = vi.fn(async () => {
      attempts += 1;
      if (attempts === 1) throw new Error("upload failed");
    });
    renderView({ onFinish });
    await startRecording();
    fireEvent.click(screen.getByRole("button", { name: "Add bookmark" }));
    expect(titles()).toEqual(["Bookmark added"]);
    fireEvent.click(screen.getByRole("button", { name: "Finish recording" }));
    const dialog = await screen.findByRole("dialog", { name: "Save screen recording" });
    expect(dialog.textContent).toContain("Enter a title to save the recording.");
    fireEvent.submit(dialog.querySelector("form")!);
    expect(engine.calls).not.toContain("finish");

    const field = dialog.querySelector("input")!;
    fireEvent.change(field, { target: { value: `  ${"x".repeat(60)}` } });
    expect(field.value).toHaveLength(50);
    fireEvent.change(field, { target: { value: "  Lecture 4  " } });
    fireEvent.submit(dialog.querySelector("form")!);
    await screen.findByRole("alert");
    expect(screen.getByRole("alert").textContent).toBe("Failed to save recording. Please try again.");
    fireEvent.submit(dialog.querySelector("form")!);
    await waitFor(() => expect(saveDialog()).toBeNull());

    expect(engine.calls.filter((call) => call === "finish")).toHaveLength(1);
    expect(onFinish).toHaveBeenCalledTimes(2);
    expect(onFinish).toHaveBeenLastCalledWith(expect.objectContaining({ title: "Lecture 4", result: FINISHED, durationMs: 12_000, correlationId: "screen-recording-v", bookmarkTimestamps: [0] }));
    // 5 dropped audio buffers: the notice comes once the dialog has gone.
    await waitFor(() => expect(titles()).toContain("Some of the recording was skipped"));
  });

  it("discards after the confirmation", async () => {
    renderView();
    await startRecording();
    fireEvent.click(screen.getByRole("button", { name: "Discard recording" }));
    fireEvent.click(await screen.findByRole("button", { name: "Discard" }));
    await waitFor(() => expect(props.onDiscard).toHaveBeenCalled());
    expect(engine.calls).toEqual(["start", "discard"]);
  });
});
