// Browser tests of the stores, requests and bridges run against the page in harness/ that loads
// them.
import { harnessTest } from "../support/harness.ts";

export const test = harnessTest(new URL("./harness/", import.meta.url).pathname, "stores-harness-");

declare global {
  interface Window {
    /** The modules the harness page hands to the tests (typed loosely on purpose). */
    // eslint-disable-next-line @typescript-eslint/no-explicit-any
    __vtStores: any;
  }
}

export { expect, harnessReady, storeSignIn } from "../support/harness.ts";
