// Browser tests of the upload engine run against the page in harness/ that loads it.
import type { Page } from "@playwright/test";
import type { FakeDesktopHost } from "../../../testing/fake-host/index.ts";
import type { FakeService } from "../../../testing/fake-service/index.ts";
import { harnessTest, storeSignIn } from "../support/harness.ts";

export const test = harnessTest(new URL("./harness/", import.meta.url).pathname, "upload-harness-");

declare global {
  interface Window {
    /** The modules the harness page hands to the tests (typed loosely on purpose). */
    // eslint-disable-next-line @typescript-eslint/no-explicit-any
    __vtUpload: any;
  }
}

export { expect, harnessReady, storeSignIn } from "../support/harness.ts";

/** Signs the student in as the desktop host keeps it: the token pair in the keychain, their expiry in auth.json. */
export async function storeDesktopSignIn(page: Page, service: FakeService, host: FakeDesktopHost<Page>) {
  const tokens = await storeSignIn(page, service);
  host.keychain.pair = { accessToken: tokens.accessToken, refreshToken: tokens.refreshToken };
  const authFile = host.store("auth.json");
  authFile.set("accessTokenExpiresAt", tokens.accessTokenExpiresAt);
  authFile.set("refreshTokenExpiresAt", tokens.refreshTokenExpiresAt);
  return tokens;
}
