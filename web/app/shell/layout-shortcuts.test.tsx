import { cleanup, render } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { useOnboardingStore } from "../stores/onboarding-store.ts";
import { useLayoutShortcuts, type LayoutShortcuts } from "./use-layout-shortcuts.ts";

vi.mock("../core/logger.ts", () => import("../services/testing/captured-log.ts"));

let calls: string[];
const actions = (withRecording: boolean): LayoutShortcuts => ({
  home: () => calls.push("home"),
  record: withRecording ? () => calls.push("record") : undefined,
  archive: withRecording ? () => calls.push("archive") : undefined,
  settings: () => calls.push("settings"),
  escape: () => calls.push("escape"),
});

function Keys({ withRecording }: { withRecording: boolean }) {
  useLayoutShortcuts(actions(withRecording));
  return <input aria-label="title" />;
}

/** Each step: a key, the milliseconds waited before it, and where it is pressed. */
type Step = [key: string, waitMs: number, where?: "field" | "ctrl"];

function press(steps: Step[]) {
  for (const [key, waitMs, where] of steps) {
    vi.advanceTimersByTime(waitMs);
    const target = where === "field" ? document.querySelector("input")! : document.body;
    target.dispatchEvent(new KeyboardEvent("keydown", { key, bubbles: true, ctrlKey: where === "ctrl" }));
  }
}

beforeEach(() => {
  vi.useFakeTimers({ toFake: ["performance", "Date"] });
  calls = [];
  useOnboardingStore.setState({ running: false });
});
afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

describe("the layout's keys", () => {
  it.each([
    ["G then H goes home", [["g", 0], ["h", 200]], true, ["home"]],
    ["G then R, A, S in turn", [["g", 0], ["r", 10], ["G", 10], ["a", 10], ["g", 10], ["s", 10]], true, ["record", "archive", "settings"]],
    ["a second key 1,001 ms late does nothing", [["g", 0], ["h", 1_001]], true, []],
    ["the key at exactly 1,000 ms still counts", [["g", 0], ["h", 1_000]], true, ["home"]],
    ["H alone does nothing", [["h", 0]], true, []],
    ["a wrong second key ends the sequence", [["g", 0], ["x", 10], ["h", 10]], true, []],
    ["typing in a field fires nothing", [["g", 0, "field"], ["h", 10, "field"]], true, []],
    ["Escape fires in a field", [["Escape", 0, "field"]], true, ["escape"]],
    ["with Ctrl held nothing fires", [["g", 0, "ctrl"], ["h", 10, "ctrl"]], true, []],
    ["in note-taker mode G then R and G then A do nothing, G then H still works", [["g", 0], ["r", 10], ["g", 10], ["a", 10], ["g", 10], ["h", 10]], false, ["home"]],
  ] as [string, Step[], boolean, string[]][])("%s", (_name, steps, withRecording, expected) => {
    render(<Keys withRecording={withRecording} />);
    press(steps);
    expect(calls).toEqual(expected);
  });

  it("are off while the tour runs, Escape included, and back when it stops", () => {
    useOnboardingStore.setState({ running: true });
    const { rerender } = render(<Keys withRecording />);
    press([["g", 0], ["h", 10], ["Escape", 10]]);
    expect(calls).toEqual([]);
    useOnboardingStore.setState({ running: false });
    rerender(<Keys withRecording />);
    press([["g", 0], ["h", 10]]);
    expect(calls).toEqual(["home"]);
  });
});
