// Pop-out windows on the fake desktop host: a panel moved into a window of its own and back, the
// state mirrored there and the requests sent from there, the notice when the main window leaves
// the session, and the host's refusals of what a pop-out may not do.
import type { Page } from "@playwright/test";
import type { FakeDesktopHost } from "../../../testing/fake-host/index.ts";
import { bookmarksData } from "../../../testing/fake-service/features/bookmarks.ts";
import { test } from "../support/fixtures.ts";
import { signInToHost } from "../session-files/support.ts";
import { addMediaSession, expect, spacedWords, timeText } from "../session-page/support.ts";

test.use({ desktopHost: true });

// The session's first load brings the viewer's chunks and the transcript: slow on a busy machine.
const SHOWN_MS = 60_000;

const viewer = (page: Page) => page.locator("[data-slot='session-viewer']");
const announcement = (page: Page) => page.getByTestId("viewer-announcement");
const emitted = (calls: { args: Record<string, unknown> }[], event: string) => calls.filter((call) => call.args.event === event).map((call) => call.args.payload as Record<string, unknown>);

test("the transcript pops out at the zoomed size, mirrors playback, seeks main and comes back", async ({ page, openApp, host, fakeService }) => {
  test.slow();
  addMediaSession(fakeService, { id: "lecture-a", title: "Tone lecture", words: spacedWords(30) });
  signInToHost(host!, fakeService);
  await page.addInitScript(() => localStorage.setItem("vt-zoom", JSON.stringify({ state: { zoomLevel: 200 }, version: 0 })));
  // The clock stands still from the pop-out on, so the 3 s pass only when the test says so.
  await page.clock.install();
  await openApp("/session/lecture-a");
  await expect(viewer(page)).toBeVisible({ timeout: SHOWN_MS });

  await page.clock.pauseAt(await page.evaluate(() => Date.now() + 5_000));
  await page.getByRole("button", { name: "Open Transcript in separate window" }).click();
  await expect.poll(() => host!.createdWindows.length).toBe(1);
  expect(host!.createdWindows[0]).toEqual({
    label: "panel-lecture-a-transcript",
    options: expect.objectContaining({ url: "/popout/lecture-a/transcript", title: "Transcript — Tone lecture", width: 1040, height: 1440, minWidth: 720, minHeight: 640, resizable: true }),
  });
  await expect(page.getByText("Transcript is open in a separate window")).toBeVisible();
  await expect(page.getByRole("button", { name: "Bring back to this window" })).toBeFocused();
  await expect(page.getByRole("button", { name: "Open Transcript in separate window" })).toHaveCount(0);
  await expect(announcement(page)).toHaveText("Transcript opened in a separate window");
  await page.clock.runFor(3_100);
  await expect(announcement(page)).toHaveText("");
  await page.clock.resume();

  // The host lists a created window a moment before its page is attached.
  const popout = await waitForWindow(host!, "panel-lecture-a-transcript");
  await expect(popout.getByRole("heading", { level: 1, name: "Transcript" })).toBeVisible({ timeout: SHOWN_MS });
  // The clock belongs to the whole context: a window whose page began loading while it stood
  // still can miss the resume above and keep its animation frames stopped, so resume it there too.
  await page.clock.resume();
  await expect(popout.getByText("word7", { exact: true })).toBeVisible({ timeout: SHOWN_MS });

  // Popping it out again only focuses it.
  await page.getByRole("button", { name: "Switch to the separate window" }).click();
  await expect.poll(() => host!.focused).toEqual(["panel-lecture-a-transcript"]);
  await page.evaluate(() => window.__VT_DESKTOP__!.invoke("plugin:window|get_all_windows"));
  expect(host!.createdWindows).toHaveLength(1);

  // A word clicked there seeks main; main's playback shows there.
  await popout.getByText("word12", { exact: true }).click();
  await expect(timeText(page)).toHaveText("0:12 / 0:30");
  await expect(popout.locator("[data-active-word]")).toHaveText("word12");

  // The relay stamps the real sender; a pop-out may not emit events itself.
  const refused = await popout.evaluate(async () => {
    const h = window.__VT_DESKTOP__!;
    await h.invoke("popout_emit", { event: "vt:seek-request", payload: { sessionId: "lecture-a", timeMs: 3000, sourceLabel: "main" } });
    return h.invoke("plugin:event|emit", { event: "vt:seek-request", payload: { sessionId: "lecture-a", timeMs: 20000 } }).catch((error: unknown) => error);
  });
  expect(refused).toBe("plugin:event|emit not allowed by ACL");
  await expect(timeText(page)).toHaveText("0:03 / 0:30");

  // Main goes to the dashboard: the pop-out says so and sends nothing; back again clears it.
  await page.getByRole("button", { name: "Back", exact: true }).click();
  await expect(page).toHaveURL(/\/dashboard$/);
  await expect(popout.getByRole("status").filter({ hasText: "Main window has left this session." })).toBeVisible();
  await expect(popout.getByText("You can still read this panel, but changes are paused until you reopen the session in the main window.")).toBeVisible();
  const sentBefore = host!.callsOf("popout_emit").length;
  await popout.getByText("word20", { exact: true }).click();
  await page.goBack();
  await expect(viewer(page)).toBeVisible({ timeout: SHOWN_MS });
  await expect(popout.getByText("Main window has left this session.")).toHaveCount(0);
  await page.reload();
  await expect(viewer(page)).toBeVisible({ timeout: SHOWN_MS });
  // Only "ready" answers to the hellos went out meanwhile, never the click's seek.
  expect(host!.callsOf("popout_emit").slice(sentBefore).map((call) => call.args.event)).not.toContain("vt:seek-request");
  // The fresh page answered "ready" with a full snapshot.
  await expect
    .poll(() => emitted(host!.callsOf("plugin:event|emit"), "vt:session-state").some((snapshot) => "playback" in snapshot && "bookmarks" in snapshot && "transcript" in snapshot))
    .toBe(true);
  await expect(page.getByText("Transcript is open in a separate window")).toBeVisible();

  // "Return to main window" closes the window, and main takes the panel back.
  await popout.getByRole("button", { name: "Return to main window" }).click();
  await expect.poll(() => popout.isClosed()).toBe(true);
  await expect(page.getByText("Transcript is open in a separate window")).toHaveCount(0);
  await expect(page.getByRole("button", { name: "Open Transcript in separate window" })).toBeVisible();
  await expect(announcement(page)).toHaveText("Transcript returned to the main window");
});

test("bookmarks and notes pop-outs: a failed open keeps the tile, changes go through main, the close button and sign-out close them", async ({ page, openApp, host, fakeService }) => {
  test.slow();
  const session = addMediaSession(fakeService, { id: "lecture-b", words: [{ text: "<b>Tom", start: 0, end: 1 }, ...spacedWords(20).slice(1)] });
  const uploadId = session.uploads[0]!.id;
  bookmarksData(fakeService.state).byUpload.set(uploadId, [{ id: "bm-1", uploadId, timestamp: 0, wordIndex: 0, color: "blue", updatedAt: "2025-02-01T09:00:00.000Z" } as never]);
  signInToHost(host!, fakeService);
  await openApp("/session/lecture-b");
  await expect(viewer(page)).toBeVisible({ timeout: SHOWN_MS });
  await page.getByRole("region", { name: "Playback bar" }).getByRole("button", { name: "Settings", exact: true }).click();
  await page.getByRole("menuitemcheckbox", { name: "Bookmarks" }).click();
  await page.keyboard.press("Escape");

  host!.failNext("plugin:webview|create_webview_window", "no display");
  await page.getByRole("button", { name: "Open Bookmarks in separate window" }).click();
  await expect(page.getByRole("region", { name: "Bookmarks panel" })).toBeVisible();
  await expect(page.getByRole("button", { name: "Open Bookmarks in separate window" })).toBeVisible();

  await page.getByRole("button", { name: "Open Personal Notes in separate window" }).click();
  await page.getByRole("button", { name: "Open Bookmarks in separate window" }).click();
  const bookmarks = await waitForWindow(host!, "panel-lecture-b-bookmarks");
  const notes = await waitForWindow(host!, "panel-lecture-b-notes");
  const list = bookmarks.getByRole("region", { name: "Bookmarks panel" });
  await expect(list.locator("[data-slot='bookmark-item']")).toHaveCount(1, { timeout: SHOWN_MS });

  // "Add to Notes" lands in the notes window as an escaped paragraph.
  await expect(notes.locator(".ProseMirror")).toBeVisible({ timeout: SHOWN_MS });
  await list.getByRole("button", { name: "Bookmark options" }).click();
  await bookmarks.getByRole("menuitem", { name: "Add to Notes" }).click();
  await expect(notes.locator(".ProseMirror p").filter({ hasText: "<b>Tom" })).toBeVisible();
  await expect(notes.locator(".ProseMirror b")).toHaveCount(0);
  await expect(page.getByText("Added to notes")).toBeVisible();

  // Recolour, remove and add (the panel offers adding only when it is empty): each reaches main,
  // and the list comes back through its broadcast.
  await list.getByRole("button", { name: "Bookmark options" }).click();
  await bookmarks.getByRole("group", { name: "Bookmark color" }).getByRole("menuitem", { name: "Red" }).click();
  await expect.poll(() => bookmarksData(fakeService.state).byUpload.get(uploadId)?.map((item) => item.color)).toEqual(["red"]);
  await expect(list.locator("[data-slot='bookmark-item'][data-colour='red']")).toHaveCount(1);
  await list.getByRole("button", { name: "Bookmark options" }).click();
  await bookmarks.getByRole("menuitem", { name: "Remove bookmark" }).click();
  await expect(list.locator("[data-slot='bookmark-item']")).toHaveCount(0);
  await expect.poll(() => bookmarksData(fakeService.state).byUpload.get(uploadId)?.length).toBe(0);
  await list.getByRole("button", { name: "Add bookmark" }).click();
  await expect(list.locator("[data-slot='bookmark-item']")).toHaveCount(1);
  await expect.poll(() => bookmarksData(fakeService.state).byUpload.get(uploadId)?.length).toBe(1);

  // The window's own close button brings the tile back.
  await host!.requestClose("panel-lecture-b-bookmarks");
  await expect(page.getByRole("region", { name: "Bookmarks panel" })).toBeVisible();
  await expect(page.getByText("Bookmarks is open in a separate window")).toHaveCount(0);

  // An unknown panel, and signing out closing every pop-out.
  const unknown = await host!.openWindow("panel-lecture-b-details", page.url().replace(/\/session\/.*$/, "/popout/lecture-b/details"));
  await expect(unknown.getByText("This panel cannot be opened here.")).toBeVisible({ timeout: SHOWN_MS });
  await page.goto(page.url().replace(/\/session\/.*$/, "/profile"));
  await page.getByRole("button", { name: "Sign out" }).click();
  await expect.poll(() => host!.windows().map((window) => window.label)).toEqual(["main"]);
});

async function waitForWindow(host: FakeDesktopHost<Page>, label: string): Promise<Page> {
  await expect.poll(() => host.window(label) !== undefined).toBe(true);
  return host.window(label)!;
}
