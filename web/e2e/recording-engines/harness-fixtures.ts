// Browser tests of the recording engines run against the page in harness/ that loads them.
import type { Page } from "@playwright/test";
import { harnessReady, harnessTest } from "../support/harness.ts";

export const test = harnessTest(new URL("./harness/", import.meta.url).pathname, "recording-harness-");

/** Opens the harness with the given search ("?audio", "?theme=dark", ...). */
export async function openRecordingHarness(page: Page, openApp: (path?: string) => Promise<void>, search = ""): Promise<void> {
  await openApp(`/${search}`);
  await harnessReady(page);
}

declare global {
  interface Window {
    /** The modules and probes the harness page hands to the tests (typed loosely on purpose). */
    // eslint-disable-next-line @typescript-eslint/no-explicit-any
    __vtRecording: any;
  }
}

export { expect } from "../support/harness.ts";
