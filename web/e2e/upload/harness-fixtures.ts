// Browser tests of the upload engine run against the page in harness/ that loads it.
import { harnessTest } from "../support/harness.ts";

export const test = harnessTest(new URL("./harness/", import.meta.url).pathname, "upload-harness-");

declare global {
  interface Window {
    /** The modules the harness page hands to the tests (typed loosely on purpose). */
    // eslint-disable-next-line @typescript-eslint/no-explicit-any
    __vtUpload: any;
  }
}

export { expect, harnessReady, storeSignIn } from "../support/harness.ts";
