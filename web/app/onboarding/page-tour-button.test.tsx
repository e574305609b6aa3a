import "../../i18n/index.ts";
import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { useState } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { TooltipProvider } from "../ui/tooltip.tsx";
import { PageTourButton } from "./page-tour-button.tsx";
import { TourControlContext } from "./tour-control.tsx";

let started: string[];

/** The button under a stand-in layout: starting a tour runs it until the test ends it. */
function Host({ moduleKey, end }: { moduleKey: string; end: { current: () => void } }) {
  const [running, setRunning] = useState(false);
  end.current = () => setRunning(false);
  const control = {
    running,
    startModule: (key: string) => {
      started.push(key);
      setRunning(true);
    },
  };
  return (
    <TooltipProvider>
      <TourControlContext.Provider value={control}>
        <PageTourButton moduleKey={moduleKey} />
      </TourControlContext.Provider>
    </TooltipProvider>
  );
}

beforeEach(() => {
  started = [];
  vi.useFakeTimers();
});
afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

describe("the page-tour button", () => {
  it("is drawn only for a key with a tour", () => {
    render(<Host moduleKey="/profile" end={{ current: () => {} }} />);
    expect(screen.queryByRole("button")).toBeNull();
  });

  it("starts its tour without keeping the focus, gets it back at the end, and ignores the held Enter's click", () => {
    const end = { current: () => {} };
    render(<Host moduleKey="settings" end={end} />);
    const button = screen.getByRole("button", { name: "Show me around this page" });
    button.focus();
    fireEvent.click(button, { detail: 1 });
    expect(started).toEqual(["settings"]);
    expect(document.activeElement).not.toBe(button);

    act(() => end.current());
    act(() => void vi.runAllTimers());
    expect(document.activeElement).toBe(button);
    // The synthetic click of a key still held from the last card: ignored once.
    fireEvent.click(button, { detail: 0 });
    expect(started).toEqual(["settings"]);
    fireEvent.click(button, { detail: 0 });
    expect(started).toEqual(["settings", "settings"]);

    act(() => end.current());
    act(() => void vi.runAllTimers());
    // A fresh key press first: its click counts.
    fireEvent.keyDown(button, { key: "Enter", repeat: false });
    fireEvent.click(button, { detail: 0 });
    expect(started).toEqual(["settings", "settings", "settings"]);
  });
});
