import { afterEach, beforeEach, expect, it, vi } from "vitest";
import type { PodiumRecord } from "../../app/records/podium.ts";
import { RELEASE_POLL_MS, RELEASE_WAIT_MS, waitForRelease } from "./wait-for-release.ts";

const record = (status: PodiumRecord["status"]) => ({ id: "p1", status }) as PodiumRecord;

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

it("is free once a fetched record is neither recording nor paused; failed fetches count as no answer", async () => {
  const fetch = vi.fn().mockResolvedValueOnce(record("recording")).mockRejectedValueOnce(new Error("network")).mockResolvedValueOnce(record("paused")).mockResolvedValue(record("standby"));
  const seen: string[] = [];
  const waiting = waitForRelease("p1", fetch, (podium) => seen.push(podium.status));
  await vi.advanceTimersByTimeAsync(3 * RELEASE_POLL_MS);
  await expect(waiting).resolves.toBe(true);
  expect(seen).toEqual(["recording", "paused", "standby"]);
});

it("gives up when the podium still records after 20 s", async () => {
  const fetch = vi.fn(async () => record("recording"));
  const waiting = waitForRelease("p1", fetch, () => {});
  await vi.advanceTimersByTimeAsync(RELEASE_WAIT_MS);
  await expect(waiting).resolves.toBe(false);
  expect(fetch).toHaveBeenCalledTimes(RELEASE_WAIT_MS / RELEASE_POLL_MS);
});
