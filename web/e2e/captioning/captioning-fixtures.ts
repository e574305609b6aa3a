// Browser tests of live captioning run against the page in harness/, built with placeholders
// for the collaboration server and the speech-to-text service. Each test gets its own
// collaboration server (accepting the harness build's token); the speech-to-text socket is the
// test's fake service. Chromium gets a fake microphone for these tests only.
import type { Page } from "@playwright/test";
import { openDocumentPeer, type DocumentPeer } from "../../../testing/collab-server/doc-client.ts";
import { captionsControl } from "../../../testing/fake-service/features/captions.ts";
import { startCollabServerProcess, type CollabServerProcess } from "../notes/collab-server.ts";
import { startAppServer } from "../support/app-server.ts";
import { harnessReady, harnessTest, storeSignIn } from "../support/harness.ts";
import { COLLAB_URL_PLACEHOLDER, STT_URL_PLACEHOLDER } from "../support/paths.ts";

/** The collaboration token of the harness build. */
export const HARNESS_COLLAB_TOKEN = "captioning-harness-token";

export { FAKE_MEDIA_LAUNCH } from "../support/chromium-launch.ts";

interface CaptioningOptions {
  /** Start a collaboration server for the test (the speech-to-text tests need none). */
  collaboration: boolean;
}

interface CaptioningFixtures {
  /** The test's collaboration server; null unless the test uses `collaboration: true`. */
  collab: CollabServerProcess | null;
  /** Opens the harness as `role` on `session` in `page`, signed in as the student. */
  openCaptioning: (page: Page, options: { role: "stt" | "captioner" | "guest"; session?: string; lang?: string }) => Promise<void>;
  /** A Node peer on the caption document of `session`. */
  peer: (session: string) => Promise<DocumentPeer>;
  stt: ReturnType<typeof captionsControl>;
}

export const test = harnessTest(new URL("./harness/", import.meta.url).pathname, "captioning-harness-", {
  VITE_COLLAB_SERVER_URL: COLLAB_URL_PLACEHOLDER,
  VITE_COLLAB_TOKEN: HARNESS_COLLAB_TOKEN,
  VITE_STT_URL: STT_URL_PLACEHOLDER,
  VITE_WEB_BASE_URL: "",
}).extend<CaptioningFixtures & CaptioningOptions>({
  collaboration: [false, { option: true }],
  collab: async ({ collaboration }, use) => {
    if (!collaboration) {
      await use(null);
      return;
    }
    const server = await startCollabServerProcess({ token: HARNESS_COLLAB_TOKEN });
    await use(server);
    await server.stop();
  },
  app: async ({ fakeService, appBuildDir, collab }, use) => {
    const server = await startAppServer({
      root: appBuildDir,
      apiOrigin: fakeService.origin,
      ...(collab ? { collabUrl: collab.url } : {}),
      sttUrl: fakeService.origin.replace(/^http:/, "ws:"),
    });
    await use(server);
    await server.stop();
  },
  stt: async ({ fakeService }, use) => use(captionsControl(fakeService.state)),
  openCaptioning: async ({ app, fakeService }, use) => {
    await use(async (page, { role, session = "session-1", lang }) => {
      // Signed in before the page loads its modules: the token request needs the sign-in.
      await page.goto(app.url("/"));
      await harnessReady(page);
      await storeSignIn(page, fakeService);
      const query = new URLSearchParams({ role, session, ...(lang ? { lang } : {}) });
      await page.goto(app.url(`/?${query}`));
      await harnessReady(page);
    });
  },
  peer: async ({ collab }, use) => {
    const peers: DocumentPeer[] = [];
    await use(async (session) => {
      if (!collab) throw new Error("A document peer needs test.use({ collaboration: true })");
      const peer = await openDocumentPeer({ url: collab.url, name: session, token: collab.token });
      peers.push(peer);
      return peer;
    });
    for (const peer of peers) await peer.close();
  },
});

export { expect } from "../support/harness.ts";
