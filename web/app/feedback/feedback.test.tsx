import "../../i18n/index.ts";
import { act, cleanup, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { StrictMode, useState } from "react";
import { toast } from "sonner";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { AppToaster } from "./app-toaster.tsx";
import { ErrorBoundary } from "./error-boundary.tsx";
import { announce, LiveAnnouncer } from "./live-announcer.tsx";
import { OfflineBanner } from "./offline-banner.tsx";

afterEach(cleanup);

describe("OfflineBanner", () => {
  let online = true;
  const setOnline = (value: boolean) =>
    act(() => {
      online = value;
      window.dispatchEvent(new Event(value ? "online" : "offline"));
    });
  const offlineText = () => screen.queryByText(/You're offline/);
  const backText = () => screen.queryByText("You're back online!");

  beforeEach(() => {
    online = true;
    vi.spyOn(window.navigator, "onLine", "get").mockImplementation(() => online);
    vi.useFakeTimers();
  });
  afterEach(() => vi.useRealTimers());

  it("shows nothing online, the notice offline, and the back-online notice for 3 s", () => {
    render(<OfflineBanner />);
    expect(offlineText()).toBeNull();
    setOnline(false);
    expect(offlineText()).not.toBeNull();
    setOnline(true);
    expect(offlineText()).toBeNull();
    expect(backText()).not.toBeNull();
    act(() => vi.advanceTimersByTime(2_999));
    expect(backText()).not.toBeNull();
    act(() => vi.advanceTimersByTime(1));
    expect(backText()).toBeNull();
  });

  it("a closed notice stays closed for that outage, comes back for the next, and reconnection still shows", () => {
    render(<OfflineBanner />);
    setOnline(false);
    fireEvent.click(screen.getByRole("button", { name: "Close" }));
    expect(offlineText()).toBeNull();
    setOnline(true);
    expect(backText()).not.toBeNull();
    act(() => vi.advanceTimersByTime(3_000));
    setOnline(false);
    expect(offlineText()).not.toBeNull();
  });

  it("going offline again within 3 s cancels the pending hide", () => {
    render(<OfflineBanner />);
    setOnline(false);
    setOnline(true);
    act(() => vi.advanceTimersByTime(2_000));
    setOnline(false);
    expect(offlineText()).not.toBeNull();
    act(() => vi.advanceTimersByTime(5_000));
    expect(offlineText()).not.toBeNull();
    setOnline(true);
    act(() => vi.advanceTimersByTime(2_999));
    expect(backText()).not.toBeNull();
  });

  it("re-reads the browser's flag when the window gains focus", () => {
    render(<OfflineBanner />);
    online = false;
    act(() => {
      window.dispatchEvent(new Event("focus"));
    });
    expect(offlineText()).not.toBeNull();
  });
});

describe("ErrorBoundary", () => {
  // Throws on every render while `failing` is set (React renders a failed tree twice).
  function Flaky({ screenState }: { screenState: { failing: boolean } }) {
    if (screenState.failing) throw new Error("render failed");
    return <p>Screen drawn</p>;
  }

  beforeEach(() => {
    vi.spyOn(console, "error").mockImplementation(() => {});
  });

  it("shows the alert, logs once with the message, and draws the children again on Try again", () => {
    const screenState = { failing: true };
    render(
      <ErrorBoundary>
        <Flaky screenState={screenState} />
      </ErrorBoundary>,
    );
    const alert = screen.getByRole("alert");
    expect(alert.textContent).toContain("Something went wrong");
    expect(alert.textContent).toContain("An unexpected error occurred. You can try again or return to the dashboard.");
    expect(screen.queryByRole("button", { name: "Go to dashboard" })).toBeNull();
    const boundaryLogs = vi.mocked(console.error).mock.calls.filter((call) => String(call[0]).includes("[ErrorBoundary]"));
    expect(boundaryLogs).toHaveLength(1);
    expect(boundaryLogs[0]![2]).toBe("render failed");
    expect(boundaryLogs[0]![3]).toMatchObject({ error: expect.any(Error), componentStack: expect.any(String) });
    screenState.failing = false;
    fireEvent.click(screen.getByRole("button", { name: "Try again" }));
    expect(screen.getByText("Screen drawn")).toBeTruthy();
  });

  it("with a home action and a title: Go to dashboard resets and navigates; a second failure shows the alert again", () => {
    const screenState = { failing: true };
    const onNavigateHome = vi.fn();
    function Screen() {
      const [shown, setShown] = useState(true);
      return (
        <>
          <button onClick={() => setShown((value) => !value)}>Toggle</button>
          <ErrorBoundary title="Failed to load Transcript" onNavigateHome={onNavigateHome}>
            {shown && <Flaky screenState={screenState} />}
          </ErrorBoundary>
        </>
      );
    }
    render(<Screen />);
    expect(screen.getByRole("alert").textContent).toContain("Failed to load Transcript");
    // The sidebar stays usable: changing the screen keeps the alert until a reset.
    fireEvent.click(screen.getByRole("button", { name: "Toggle" }));
    fireEvent.click(screen.getByRole("button", { name: "Toggle" }));
    fireEvent.click(screen.getByRole("button", { name: "Try again" }));
    expect(screen.getByRole("alert")).toBeTruthy();
    screenState.failing = false;
    fireEvent.click(screen.getByRole("button", { name: "Go to dashboard" }));
    expect(onNavigateHome).toHaveBeenCalledTimes(1);
    expect(screen.getByText("Screen drawn")).toBeTruthy();
  });

  it("draws a fallback with the error and a reset", () => {
    const screenState = { failing: true };
    render(
      <ErrorBoundary fallback={(error, reset) => <button onClick={reset}>{`Retry after ${error.message}`}</button>}>
        <Flaky screenState={screenState} />
      </ErrorBoundary>,
    );
    screenState.failing = false;
    fireEvent.click(screen.getByRole("button", { name: "Retry after render failed" }));
    expect(screen.getByText("Screen drawn")).toBeTruthy();
  });
});

describe("AppToaster", () => {
  beforeEach(() => {
    toast.dismiss();
  });

  it("shows toasts raised before it mounted, at most three at once", async () => {
    for (let i = 1; i <= 5; i++) toast.error(`Upload ${i} failed`);
    // StrictMode subscribes, unsubscribes and subscribes again: still each toast once.
    render(
      <StrictMode>
        <AppToaster />
      </StrictMode>,
    );
    await waitFor(() => expect(document.querySelectorAll("[data-sonner-toast]")).toHaveLength(5));
    const toasts = [...document.querySelectorAll("[data-sonner-toast]")];
    expect(toasts.filter((item) => item.getAttribute("data-visible") === "true")).toHaveLength(3);
    expect(toasts[0]!.textContent).toContain("Upload 5 failed");
    expect(toasts[0]!.getAttribute("data-type")).toBe("error");
  });
});

describe("LiveAnnouncer", () => {
  it("delivers what was queued before it mounted, then announces directly and repeats with a no-break space", () => {
    announce("Recording saved");
    announce("Upload finished");
    announce("Connection lost", "assertive");
    render(<LiveAnnouncer />);
    const polite = screen.getByRole("status");
    const assertive = screen.getByRole("alert");
    expect(polite.getAttribute("aria-live")).toBe("polite");
    expect(assertive.getAttribute("aria-atomic")).toBe("true");
    expect(polite.textContent).toBe("Recording saved Upload finished");
    expect(assertive.textContent).toBe("Connection lost");
    act(() => announce("Connection lost", "assertive"));
    expect(assertive.textContent).toBe("Connection lost\u00A0");
    act(() => announce("Saved"));
    expect(polite.textContent).toBe("Saved");
  });

  it("queues again after it unmounts", () => {
    const { unmount } = render(<LiveAnnouncer />);
    unmount();
    announce("Back later");
    render(<LiveAnnouncer />);
    expect(screen.getByRole("status").textContent).toBe("Back later");
  });
});
