import "../../i18n/index.ts";
import { act, cleanup, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { installStubHost, removeStubHost } from "../desktop/testing/stub-host.ts";
import { capturedLogs } from "../services/testing/captured-log.ts";
import { UPDATE_CHECK_DELAY_MS, UpdateBanner } from "./update-banner.tsx";
import { milestoneToAnnounce, percentOf, readProgress, type DownloadProgress } from "./update-progress.ts";
import { checkForUpdate, installUpdate, setRecordingActive } from "./updater.ts";

vi.mock("../core/logger.ts", () => import("../services/testing/captured-log.ts"));

const warningsOf = (name: string) => capturedLogs.filter((record) => record.level === "warn" && record.name === name).map((record) => record.message);

afterEach(() => {
  cleanup();
  removeStubHost();
  capturedLogs.length = 0;
  vi.useRealTimers();
});

describe("reading progress", () => {
  it.each([
    [{ downloaded: 400, total: 2000 }, 20],
    [{ downloaded: 1999, total: 2000 }, 99],
    [{ downloaded: 5000, total: 2000 }, 100],
    [{ downloaded: 10, total: null }, null],
    [{ downloaded: 10, total: 0 }, null],
  ])("%j is %s per cent", (payload, percent) => {
    expect(percentOf(readProgress(payload)!)).toBe(percent);
  });

  it.each([
    [{ downloaded: -1, total: 2000 }],
    [{ downloaded: 1, total: -5 }],
    [{ downloaded: Number.NaN, total: 2000 }],
    [{ downloaded: 1, total: Number.POSITIVE_INFINITY }],
    [{ downloaded: "400", total: 2000 }],
    [{ downloaded: 400 }],
    [null],
    ["400/2000"],
  ])("%j is ignored", (payload) => {
    expect(readProgress(payload)).toBeNull();
  });

  it("announces the highest milestone reached once, and a jump past several only the last", () => {
    const announced = new Set<number>();
    expect([24, 25, 26, 49, 80, 90, 100].map((percent) => milestoneToAnnounce(percent, announced))).toEqual([null, 25, null, null, 75, null, null]);
    expect([...announced].sort()).toEqual([25, 50, 75]);
    expect(milestoneToAnnounce(null, new Set())).toBeNull();
  });
});

describe("the host's update commands", () => {
  it("checkForUpdate answers the offer, null in a browser, and null with a warning on failure", async () => {
    expect(await checkForUpdate()).toBeNull();
    installStubHost({ check_for_update: () => ({ version: "2.3.0", notes: null }) });
    expect(await checkForUpdate()).toEqual({ version: "2.3.0", notes: "" });
    installStubHost({ check_for_update: () => Promise.reject("network") });
    expect(await checkForUpdate()).toBeNull();
    expect(warningsOf("Updater")).toEqual(["Update check failed"]);
  });

  it("installUpdate passes one event per whole per cent, every event of unknown size, and stops listening", async () => {
    const events = [
      { downloaded: 400, total: 2000 },
      { downloaded: 401, total: 2000 },
      { downloaded: 1100, total: 2000 },
      { downloaded: 1105, total: 2000 },
      { downloaded: -3, total: 2000 },
      { downloaded: 1600, total: 2000 },
      { downloaded: 10, total: null },
      { downloaded: 20, total: null },
      { downloaded: 1601, total: 2000 },
    ];
    const host = installStubHost({
      install_update: () => {
        for (const payload of events) host.emit("vt:update-progress", payload);
        return null;
      },
    });
    const seen: DownloadProgress[] = [];
    await installUpdate((progress) => seen.push(progress));
    expect(seen.map((progress) => progress.downloaded)).toEqual([400, 1100, 1600, 10, 20, 1601]);
    expect(host.listenerCount("vt:update-progress")).toBe(0);
  });

  it("installUpdate raises the host's refusal and stops listening", async () => {
    const host = installStubHost({ install_update: () => Promise.reject("A recording is in progress. Finish it before updating.") });
    await expect(installUpdate(() => {})).rejects.toThrow("A recording is in progress. Finish it before updating.");
    expect(host.listenerCount()).toBe(0);
  });

  it("setRecordingActive does nothing in a browser and only logs a refusal", async () => {
    await setRecordingActive(true);
    expect(capturedLogs).toEqual([]);
    const host = installStubHost({ set_recording_active: () => Promise.reject("This command may only be invoked from the 'main' window, not 'panel-1'.") }, "panel-1");
    await setRecordingActive(false);
    expect(host.calls).toEqual([{ cmd: "set_recording_active", args: { active: false } }]);
    expect(warningsOf("RecordingActivity")).toEqual(["Could not mirror recording state to the updater"]);
  });
});

describe("UpdateBanner", () => {
  it("asks the host 5 s after it mounts, and not at all when unmounted before", async () => {
    vi.useFakeTimers();
    const host = installStubHost({ check_for_update: () => ({ version: "2.3.0", notes: "" }) });
    const first = render(<UpdateBanner />);
    await act(() => vi.advanceTimersByTimeAsync(UPDATE_CHECK_DELAY_MS - 1));
    first.unmount();
    await act(() => vi.advanceTimersByTimeAsync(UPDATE_CHECK_DELAY_MS));
    expect(host.calls).toEqual([]);

    render(<UpdateBanner />);
    await act(() => vi.advanceTimersByTimeAsync(UPDATE_CHECK_DELAY_MS - 1));
    expect(host.calls).toEqual([]);
    await act(() => vi.advanceTimersByTimeAsync(1));
    expect(host.calls).toEqual([{ cmd: "check_for_update", args: undefined }]);
    expect(screen.getByRole("region", { name: "Update available (v2.3.0)" })).toBeTruthy();
  });
});
