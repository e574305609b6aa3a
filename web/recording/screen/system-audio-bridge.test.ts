// The system-audio bridge: the sample queue against the processor's fixed buffers, and the start
// and stop against a stand-in host.
import { afterEach, describe, expect, it, vi } from "vitest";
import { installStubHost, removeStubHost } from "../../app/desktop/testing/stub-host.ts";
import { createSystemAudioBridge, fillOutput, SampleQueue } from "./system-audio-bridge.ts";

const ramp = (from: number, count: number) => Array.from({ length: count }, (_, index) => from + index);

describe("the sample queue", () => {
  it.each([
    { name: "6,000 queued for 8,192 wanted: silence, all stay", events: [6_000], wanted: 8_192, taken: false, left: 6_000 },
    { name: "two events of 5,000 fill 8,192 and leave 1,808", events: [5_000, 5_000], wanted: 8_192, taken: true, left: 1_808 },
    { name: "an exact fill leaves nothing", events: [4_096, 4_096], wanted: 8_192, taken: true, left: 0 },
  ])("$name", ({ events, wanted, taken, left }) => {
    const queue = new SampleQueue();
    let next = 0;
    for (const size of events) {
      queue.push(ramp(next, size));
      next += size;
    }
    const out = queue.take(wanted);
    expect(out !== null).toBe(taken);
    expect(queue.length).toBe(left);
    if (out) expect(Array.from(out.subarray(0, 3))).toEqual([0, 1, 2]);
    // what is left starts where the take ended
    if (left > 0 && taken) expect(queue.take(1)![0]).toBe(wanted);
  });

  it("takes an event split across buffers in order", () => {
    const queue = new SampleQueue();
    queue.push(ramp(0, 10));
    expect(Array.from(queue.take(4)!)).toEqual([0, 1, 2, 3]);
    queue.push(ramp(10, 2));
    expect(Array.from(queue.take(8)!)).toEqual([4, 5, 6, 7, 8, 9, 10, 11]);
    expect(queue.length).toBe(0);
  });

  it("de-interleaves into the channels, and outputs silence on an underrun", () => {
    const queue = new SampleQueue();
    queue.push([1, -1, 2, -2, 3, -3]);
    const left = new Float32Array(3).fill(9);
    const right = new Float32Array(3).fill(9);
    expect(fillOutput(queue, [left, right])).toBe(true);
    expect([Array.from(left), Array.from(right)]).toEqual([
      [1, 2, 3],
      [-1, -2, -3],
    ]);
    queue.push([5, 5]);
    expect(fillOutput(queue, [left, right])).toBe(false);
    expect([Array.from(left), Array.from(right)]).toEqual([
      [0, 0, 0],
      [0, 0, 0],
    ]);
    expect(queue.length).toBe(2);
  });
});

describe("starting and stopping", () => {
  afterEach(() => {
    vi.useRealTimers();
    removeStubHost();
  });

  it("fails without a configuration in time, and stop tells the host", async () => {
    vi.useFakeTimers();
    const host = installStubHost({ start_system_audio: () => null, stop_system_audio: () => null });
    const bridge = createSystemAudioBridge({ makeContext: () => expect.unreachable("no context without a configuration") });
    const answer = bridge.startSystemAudio();
    await vi.advanceTimersByTimeAsync(5_000);
    expect(await answer).toEqual({ ok: false, message: "Timeout waiting for audio config" });
    expect(host.listenerCount("system-audio-config")).toBe(0);
    await bridge.stopSystemAudio();
    expect(host.calls.map((entry) => entry.cmd)).toEqual(["start_system_audio", "stop_system_audio"]);
  });

  it("answers the host's refusal of the start", async () => {
    installStubHost({
      start_system_audio: () => {
        throw "Failed to start the capture (status -1)";
      },
    });
    expect(await createSystemAudioBridge().startSystemAudio()).toEqual({ ok: false, message: "Failed to start the capture (status -1)" });
  });

  it("reads the permission from the host and fails outside it", async () => {
    await expect(createSystemAudioBridge().checkSystemAudioPermission()).rejects.toBeDefined();
    installStubHost({ system_audio_permission_granted: () => false });
    await expect(createSystemAudioBridge().checkSystemAudioPermission()).resolves.toBe(false);
  });
});
