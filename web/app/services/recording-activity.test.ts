import { afterEach, describe, expect, it, vi } from "vitest";
import { installStubHost, removeStubHost } from "../desktop/testing/stub-host.ts";
import { mirrorRecordingActivity, useRecordingActivityStore } from "./recording-activity.ts";
import { capturedLogs, messagesAt } from "./testing/captured-log.ts";

vi.mock("../core/logger.ts", () => import("./testing/captured-log.ts"));

const settle = () => new Promise((resolve) => setTimeout(resolve, 0));

describe("mirrorRecordingActivity", () => {
  afterEach(() => {
    useRecordingActivityStore.getState().deactivate();
    removeStubHost();
    capturedLogs.length = 0;
  });

  it("tells the host at mount and on each change of isActive only", async () => {
    const host = installStubHost({ set_recording_active: () => null });
    const stop = mirrorRecordingActivity();
    const activity = useRecordingActivityStore.getState();
    activity.activate("local-1", "Lecture", "recording", 0);
    activity.updateState("paused");
    activity.updateTitle("Renamed");
    activity.setElapsedSeconds(12);
    activity.deactivate();
    stop();
    activity.activate("local-2", "After", "recording", 0);
    await settle();
    expect(host.calls).toEqual([false, true, false].map((active) => ({ cmd: "set_recording_active", args: { active } })));
  });

  it("warns when the host refuses and changes nothing else", async () => {
    installStubHost({ set_recording_active: () => Promise.reject("This command may only be invoked from the 'main' window, not 'panel-1'.") });
    const stop = mirrorRecordingActivity();
    useRecordingActivityStore.getState().activate("local-1", "Lecture", "recording", 0);
    await settle();
    stop();
    expect(messagesAt("warn").filter((message) => message.startsWith("Could not"))).toEqual(["Could not mirror recording state to the updater", "Could not mirror recording state to the updater"]);
    expect(useRecordingActivityStore.getState()).toMatchObject({ isActive: true, state: "recording" });
  });
});
