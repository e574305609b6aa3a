import "../../i18n/index.ts";
import { act, cleanup, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { CaptureSourcePicker, type CaptureSource } from "./capture-source-picker.tsx";
import { cappedFrameSize, estimateBytesPerHour, formatRecordingSize, videoBitRate } from "./quality-presets.ts";
import { ScreenRecordingSettingsDialog } from "./screen-recording-settings-dialog.tsx";

afterEach(cleanup);
// The dialogs render Radix portals under happy-dom: slow on a busy machine.
vi.setConfig({ testTimeout: 20_000 });

describe("the size estimate", () => {
  it("caps a 2880 × 1800 display at 2560 × 1600 for balanced, as the native engine records it", () => {
    const display = { width: 2880, height: 1800 };
    expect(cappedFrameSize(display, "balanced")).toEqual({ width: 2560, height: 1600 });
    expect(videoBitRate({ width: 2560, height: 1600 }, "balanced")).toBe(6_144_000);
    const native = estimateBytesPerHour({ display, quality: "balanced", systemAudio: true, microphone: true, capsResolution: true });
    expect(native).toBe(2_894_400_000);
    expect(formatRecordingSize(native, "en-US")).toBe("2.9 GB");
    const browser = estimateBytesPerHour({ display, quality: "balanced", systemAudio: true, microphone: true, capsResolution: false });
    expect(formatRecordingSize(browser, "en-US")).toBe("3.6 GB");
  });

  it.each([
    ["800 × 600 smaller without audio, at the minimum rate", { width: 800, height: 600 }, "smaller", "675 MB"],
    ["a tiny display, sharper", { width: 10, height: 10 }, "sharper", "1.4 GB"],
    ["a huge display is bounded", { width: 7680, height: 4320 }, "sharper", "10.2 GB"],
  ] as const)("%s", (_name, display, quality, shown) => {
    expect(formatRecordingSize(estimateBytesPerHour({ display, quality, systemAudio: false, microphone: false, capsResolution: true }), "en-US")).toBe(shown);
  });

  it("clears the low bit of odd sides, keeps at least 2, and falls back to en-US for an unknown language", () => {
    expect(cappedFrameSize({ width: 1921, height: 1081 }, "sharper")).toEqual({ width: 1920, height: 1080 });
    expect(cappedFrameSize({ width: 0, height: 0 }, "smaller")).toEqual({ width: 2, height: 2 });
    expect(cappedFrameSize({ width: 5000, height: 1000 }, "sharper")).toEqual({ width: 4096, height: 818 });
    expect(formatRecordingSize(675_000_000, "not a language!")).toBe("675 MB");
    expect(formatRecordingSize(2_894_400_000, "fr-FR")).toMatch(/^2,9\sGo$/);
  });
});

const SOURCES: CaptureSource[] = [
  { id: "screen:0", name: "Built-in", sourceType: "screen", thumbnail: "data:image/png;base64,AA==", width: 2880, height: 1800, screenNumber: 1, isPrimary: true },
  { id: "screen:1", name: "External", sourceType: "screen", thumbnail: null, width: 1920, height: 1080, screenNumber: 2 },
  { id: "window:4", name: "Notes window", sourceType: "window", thumbnail: null, width: 800, height: 600 },
];

describe("CaptureSourcePicker", () => {
  it.each([
    ["a failed listing", () => Promise.reject(new Error("no")), "Couldn't list screens and windows."],
    ["an empty listing", () => Promise.resolve([]), "No screens or windows are available to record."],
  ])("shows %s", async (_name, listSources, text) => {
    render(<CaptureSourcePicker listSources={listSources} onConfirm={() => {}} onCancel={() => {}} />);
    expect(screen.getByRole("status").textContent).toBe("Finding screens and windows…");
    await waitFor(() => expect(screen.getByRole("status").textContent).toBe(text));
    expect(screen.getByRole("button", { name: "Share" }).hasAttribute("disabled")).toBe(true);
  });

  it("labels screens, focuses the first card, shares only a chosen one, and cancels on Escape", async () => {
    const onConfirm = vi.fn();
    const onCancel = vi.fn();
    render(<CaptureSourcePicker listSources={async () => SOURCES} onConfirm={onConfirm} onCancel={onCancel} />);
    const cards = await screen.findAllByRole("radio");
    expect(cards.map((card) => card.getAttribute("aria-label"))).toEqual(["Screen 1 (primary)", "Screen 2", "Notes window"]);
    await waitFor(() => expect(document.activeElement).toBe(cards[0]));
    expect(screen.queryByText(/No windows are listed/)).toBeNull();
    const share = screen.getByRole("button", { name: "Share" });
    expect(share.hasAttribute("disabled")).toBe(true);
    fireEvent.click(cards[2]!);
    fireEvent.click(share);
    expect(onConfirm).toHaveBeenCalledExactlyOnceWith("window:4");
    fireEvent.keyDown(document.activeElement!, { key: "Escape" });
    expect(onCancel).toHaveBeenCalledTimes(1);
  });

  it("hints at the permission when screens but no windows are listed", async () => {
    render(<CaptureSourcePicker listSources={async () => SOURCES.slice(0, 1)} onConfirm={() => {}} onCancel={() => {}} />);
    expect(await screen.findByText("No windows are listed. Allow Screen Recording for Vantrel in Settings to see them.")).toBeTruthy();
  });
});

describe("ScreenRecordingSettingsDialog", () => {
  const props = {
    open: true,
    onOpenChange: () => {},
    systemAudio: true,
    micEnabled: true,
    selectedDeviceId: "a",
    devices: [{ deviceId: "a", label: "", kind: "audioinput", groupId: "", toJSON: () => ({}) } as MediaDeviceInfo],
    quality: "balanced" as const,
    capsResolution: true,
  };
  const setScreen = (width: number, height: number, ratio = 2) => {
    Object.defineProperty(window.screen, "width", { configurable: true, value: width });
    Object.defineProperty(window.screen, "height", { configurable: true, value: height });
    Object.defineProperty(window, "devicePixelRatio", { configurable: true, value: ratio });
  };

  it("applies only after a change, and its estimates follow the display", async () => {
    setScreen(1440, 900);
    const onApply = vi.fn();
    render(<ScreenRecordingSettingsDialog {...props} isActive={false} onApply={onApply} />);
    const apply = screen.getByRole("button", { name: "Apply" });
    expect(apply.hasAttribute("disabled")).toBe(true);
    expect(screen.getByTestId("estimate-balanced").textContent).toBe("About 2.9 GB per hour on this display");
    expect(screen.getByText("Microphone a")).toBeTruthy();
    setScreen(400, 300, 2);
    act(() => void window.dispatchEvent(new Event("resize")));
    expect(screen.getByTestId("estimate-smaller").textContent).toBe("About 804.6 MB per hour on this display");
    fireEvent.click(screen.getByRole("radio", { name: "Sharper" }));
    fireEvent.click(screen.getByRole("switch", { name: "System audio" }));
    expect(apply.hasAttribute("disabled")).toBe(false);
    fireEvent.click(apply);
    expect(onApply).toHaveBeenCalledExactlyOnceWith({ systemAudio: false, micEnabled: true, selectedDeviceId: "a", quality: "sharper" });
  });

  it("locks every control while a recording is active", () => {
    render(<ScreenRecordingSettingsDialog {...props} isActive onApply={() => {}} />);
    expect(screen.getByText("Settings can't be changed while a recording is in progress.")).toBeTruthy();
    const controls = [...screen.getAllByRole("switch"), ...screen.getAllByRole("radio"), screen.getByRole("combobox"), screen.getByRole("button", { name: "Apply" })];
    expect(controls.map((control) => control.hasAttribute("disabled") || control.getAttribute("data-disabled") !== null)).toEqual(controls.map(() => true));
  });
});
