// After a takeover's release the podium takes a moment to stop the other recording: ask again
// every second for up to 20 s whether it is free.
import type { PodiumRecord } from "../../app/records/podium.ts";
import { isPodiumBusy } from "../api/index.ts";

export const RELEASE_WAIT_MS = 20_000;
export const RELEASE_POLL_MS = 1_000;

const sleep = (ms: number) => new Promise<void>((resolve) => setTimeout(resolve, ms));

/** True once a fetched record is neither recording nor paused; false when 20 s passed first. */
export async function waitForRelease(podiumId: string, fetchPodium: (id: string) => Promise<PodiumRecord>, onRecord: (podium: PodiumRecord) => void): Promise<boolean> {
  const deadline = Date.now() + RELEASE_WAIT_MS;
  while (Date.now() < deadline) {
    try {
      const podium = await fetchPodium(podiumId);
      onRecord(podium);
      if (!isPodiumBusy(podium)) return true;
    } catch {
      // no answer this time; the next one may come
    }
    await sleep(RELEASE_POLL_MS);
  }
  return false;
}
