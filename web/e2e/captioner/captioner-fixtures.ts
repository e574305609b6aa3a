// Browser tests of the captioner pages, the guest caption page and the note-taker dashboard run
// against the whole app built with the collaboration and speech-to-text placeholders. Each test
// gets its own collaboration server; the speech-to-text socket is the test's fake service, and
// Chromium records from its fake microphone.
import type { BrowserContext, Page } from "@playwright/test";
import { openDocumentPeer, type DocumentPeer } from "../../../testing/collab-server/doc-client.ts";
import { captionsControl } from "../../../testing/fake-service/features/captions.ts";
import { startCollabServerProcess, type CollabServerProcess } from "../notes/collab-server.ts";
import { startAppServer } from "../support/app-server.ts";
import { firstPaint } from "../support/fixtures.ts";
import { harnessTest } from "../support/harness.ts";
import { installNetworkGuard, type NetworkGuard } from "../support/network-guard.ts";
import { COLLAB_URL_PLACEHOLDER, STT_URL_PLACEHOLDER, WEB_DIR } from "../support/paths.ts";
import { FIRST_PAINT_MS } from "../support/timeouts.ts";

export const APP_COLLAB_TOKEN = "captioner-app-token";

export { FAKE_MEDIA_LAUNCH } from "../support/chromium-launch.ts";

interface CaptionerFixtures {
  collab: CollabServerProcess;
  stt: ReturnType<typeof captionsControl>;
  /** A Node peer on the caption document of `session`. */
  peer: (session: string) => Promise<DocumentPeer>;
  /** A guest's page beside the captioner's, in a browser context of its own. */
  guestPage: () => Promise<Page>;
  open: (page: Page, path: string) => Promise<void>;
}

export const test = harnessTest(WEB_DIR, "captioner-app-", {
  VITE_COLLAB_SERVER_URL: COLLAB_URL_PLACEHOLDER,
  VITE_COLLAB_TOKEN: APP_COLLAB_TOKEN,
  VITE_STT_URL: STT_URL_PLACEHOLDER,
  VITE_WEB_BASE_URL: "",
}).extend<CaptionerFixtures>({
  collab: async ({}, use) => {
    const server = await startCollabServerProcess({ token: APP_COLLAB_TOKEN });
    await use(server);
    await server.stop();
  },
  app: async ({ fakeService, appBuildDir, collab }, use) => {
    const server = await startAppServer({ root: appBuildDir, apiOrigin: fakeService.origin, collabUrl: collab.url, sttUrl: fakeService.origin.replace(/^http:/, "ws:") });
    await use(server);
    await server.stop();
  },
  stt: async ({ fakeService }, use) => use(captionsControl(fakeService.state)),
  peer: async ({ collab }, use) => {
    const peers: DocumentPeer[] = [];
    await use(async (session) => {
      const peer = await openDocumentPeer({ url: collab.url, name: session, token: collab.token });
      peers.push(peer);
      return peer;
    });
    for (const peer of peers) await peer.close();
  },
  // A guest is another visitor: a context of its own (no sign-in, its own storage), under a
  // network guard of its own that fails the test as the page's does.
  guestPage: async ({ browser }, use) => {
    const guests: { context: BrowserContext; guard: NetworkGuard }[] = [];
    await use(async () => {
      const context = await browser.newContext();
      guests.push({ context, guard: await installNetworkGuard(context) });
      return context.newPage();
    });
    const blocked = guests.flatMap(({ guard }) => guard.blocked);
    for (const { context } of guests) await context.close();
    if (blocked.length > 0) throw new Error(`A guest's page made requests to non-loopback addresses (aborted):\n  ${blocked.join("\n  ")}`);
  },
  open: async ({ app }, use) => {
    await use(async (page, path) => {
      await firstPaint(page, page.goto(app.url(path), { timeout: FIRST_PAINT_MS }));
    });
  },
});

export { expect } from "../support/fixtures.ts";
