// Browser tests of the sign-in modules run against the page in harness/ that loads them.
import { harnessTest } from "../support/harness.ts";

export const test = harnessTest(new URL("./harness/", import.meta.url).pathname, "auth-harness-", {
  VITE_COLLAB_SERVER_URL: "",
  VITE_WEB_BASE_URL: "",
});

declare global {
  interface Window {
    /** The modules the harness page hands to the tests (typed loosely on purpose). */
    // eslint-disable-next-line @typescript-eslint/no-explicit-any
    __vtAuth: any;
  }
}

export { expect, storeSignIn } from "../support/harness.ts";
