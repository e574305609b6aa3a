// The viewer around the panels: the empty layout, the title, the floating bar's nudging, read-only
// sessions and their notes rooms, note-taker mode and its submission, and a failing tile.
import type { Page } from "@playwright/test";
import { test } from "../support/fixtures.ts";
import { addMediaSession, expect, openSession, spacedWords, STUDENT } from "./support.ts";

const NOTE_TAKER = { id: "user-notetaker", email: "notetaker@vantrel.test" };
const barBox = async (page: Page) => (await page.getByTestId("playback-bar-frame").boundingBox())!;

test("closing every panel shows the empty layout; \"Show default panels\" restores it", async ({ page, openApp, fakeService }) => {
  addMediaSession(fakeService, { id: "panels", words: spacedWords(10) });
  await openSession(page, fakeService, openApp, "panels");
  await page.getByRole("button", { name: "Close Transcript" }).click();
  await page.getByRole("button", { name: "Close Personal Notes" }).click();
  await expect(page.getByRole("heading", { name: "All panels closed" })).toBeVisible();
  await expect(page.getByText("Select panels to show")).toBeVisible();
  await page.getByRole("button", { name: "Show default panels" }).click();
  await expect(page.locator(".vt-tile-body[data-panel]")).toHaveCount(2);
  await expect(page.getByRole("region", { name: "Transcript panel" })).toBeVisible();
});

test("the title keeps 50 of 60 typed characters, Escape restores it, and a failed rename shows the message and the old title", async ({ page, openApp, fakeService }) => {
  addMediaSession(fakeService, { id: "rename", title: "Original title", words: spacedWords(10) });
  await openSession(page, fakeService, openApp, "rename");
  const titleButton = page.getByRole("button", { name: "Original title, Edit session title" });
  await titleButton.click();
  const field = page.getByRole("textbox", { name: "Session title" });
  await expect(field).toBeFocused();
  await page.keyboard.type("x".repeat(60));
  await expect(field).toHaveValue("x".repeat(50));
  await page.keyboard.press("Escape");
  await expect(titleButton).toBeFocused();
  await expect(page.getByRole("heading", { level: 1 })).toHaveText("Original title");

  await titleButton.click();
  await page.keyboard.type("Renamed lecture");
  await page.keyboard.press("Enter");
  await expect(page.getByRole("heading", { level: 1 })).toHaveText("Renamed lecture");
  await expect.poll(() => fakeService.state.sessions.find((session) => session.id === "rename")!.title).toBe("Renamed lecture");

  fakeService.addFault({ method: "PUT", path: "/self/sessions/rename", status: 500, times: 1 });
  await page.getByRole("button", { name: "Renamed lecture, Edit session title" }).click();
  await page.keyboard.type("Doomed");
  await page.keyboard.press("Enter");
  await expect(page.getByText("Could not rename. Please try again.")).toBeVisible();
  await expect(page.getByRole("heading", { level: 1 })).toHaveText("Renamed lecture");
});

test("Ctrl+; and the arrows nudge the floating bar 8 px and keep it inside, but not from the notes", async ({ page, openApp, fakeService }) => {
  addMediaSession(fakeService, { id: "nudge", words: spacedWords(10) });
  await page.setViewportSize({ width: 1280, height: 800 });
  await openSession(page, fakeService, openApp, "nudge");
  await page.getByRole("button", { name: "Skip back 10s" }).focus();
  await page.keyboard.press("Control+;");
  await expect(page.getByRole("button", { name: "Move toolbar up" })).toBeVisible();
  // Measured with the nudge buttons shown, as they widen the bar about its centre.
  const start = await barBox(page);
  await page.keyboard.press("ArrowUp");
  await page.keyboard.press("ArrowLeft");
  await expect.poll(async () => { const box = await barBox(page); return [Math.round(start.x - box.x), Math.round(start.y - box.y)]; }).toEqual([8, 8]);
  await page.keyboard.press("Control+ArrowDown");
  await expect.poll(async () => Math.round((await barBox(page)).y - start.y)).toBe(0);

  // Never out of the viewer, however far it is pushed.
  for (let step = 0; step < 60; step += 1) await page.keyboard.press("ArrowDown");
  const viewer = (await page.locator("[data-slot='session-viewer']").boundingBox())!;
  const low = await barBox(page);
  expect(low.y + low.height).toBeLessThanOrEqual(viewer.y + viewer.height + 0.5);
  await page.keyboard.press("Escape");
  await expect(page.getByRole("button", { name: "Move toolbar up" })).toHaveCount(0);

  const editor = page.locator(".vt-tile-body[data-panel='notes'] .tiptap");
  await editor.click();
  const before = await barBox(page);
  await page.keyboard.press("Control+;");
  await page.keyboard.press("Control+ArrowUp");
  await expect(page.getByRole("button", { name: "Move toolbar up" })).toHaveCount(0);
  expect((await barBox(page)).y).toBe(before.y);
});

test("another user's shared session is view only with the notes room {id}-{userId}; its owner keeps {id}", async ({ page, openApp, fakeService }) => {
  addMediaSession(fakeService, { id: "shared", title: "Shared lecture", userId: STUDENT.id, isShared: true, words: spacedWords(10) });
  await openSession(page, fakeService, openApp, "shared", "instructor@vantrel.test");
  await expect(page.getByText("View only")).toBeVisible();
  await expect(page.getByRole("button", { name: /Edit session title/ })).toHaveCount(0);
  await expect(page.getByRole("region", { name: "Personal notes panel" })).toHaveAttribute("data-room", "shared-user-instructor");

  await page.evaluate(() => localStorage.clear());
  await page.context().clearCookies();
  const owner = await page.context().newPage();
  await openSession(owner, fakeService, async (path) => void (await owner.goto(new URL(path, page.url()).href)), "shared");
  await expect(owner.getByRole("region", { name: "Personal notes panel" })).toHaveAttribute("data-room", "shared");
  await expect(owner.getByText("View only")).toHaveCount(0);
  await expect(owner.getByRole("button", { name: "Shared lecture, Edit session title" })).toBeVisible();
});

test.describe("note-taker", () => {
  const order = { id: "order-nt", orderType: "pro-notes", orderStatus: "in-progress", createdAt: "2025-02-01T09:00:00.000Z", noteTakerId: NOTE_TAKER.id };

  test("the session's note-taker gets professional notes only, which cannot be closed, and submits them for review", async ({ page, openApp, fakeService }) => {
    addMediaSession(fakeService, { id: "assigned", words: spacedWords(10), noteTakerId: NOTE_TAKER.id, orders: [order] });
    await openSession(page, fakeService, openApp, "assigned", NOTE_TAKER.email);
    await expect(page.locator(".vt-tile-body[data-panel='proNotes']")).toBeVisible();
    await expect(page.locator(".vt-tile-body[data-panel='proNotes']")).toHaveAttribute("data-surface", "pro-notes");
    await expect(page.locator(".vt-tile-body[data-panel='notes']")).toHaveCount(0);
    await expect(page.getByRole("button", { name: "Close Professional Notes" })).toHaveCount(0);

    // An image without a description holds the submission back.
    const editor = page.locator(".vt-tile-body[data-panel='proNotes'] .tiptap");
    await editor.click();
    await page.keyboard.type("Notes.");
    await editor.evaluate((element) => {
      const data = new DataTransfer();
      data.setData("text/html", `<p><img src="data:image/gif;base64,R0lGODlhAQABAAAAACw="></p>`);
      element.dispatchEvent(new ClipboardEvent("paste", { clipboardData: data, bubbles: true, cancelable: true }));
    });
    await expect(editor.locator("img")).toHaveCount(1);
    await page.getByRole("button", { name: "Settings", exact: true }).last().click();
    await page.getByRole("menuitem", { name: "Submit Pro Notes" }).click();
    await expect(page.getByRole("alertdialog").or(page.getByRole("dialog")).getByText("Some images are missing alt text")).toBeVisible();
    await page.getByRole("button", { name: "Keep editing" }).click();
    expect(fakeService.requests().some((request) => request.method === "PATCH")).toBe(false);

    await editor.evaluate((element) => element.querySelectorAll("img").forEach((image) => image.closest("[data-node-view-wrapper], p")?.remove()));
    await editor.click();
    await page.keyboard.press("Control+a");
    await page.keyboard.type("Clean notes.");
    await expect(editor.locator("img")).toHaveCount(0);
    await page.getByRole("button", { name: "Settings", exact: true }).last().click();
    await page.getByRole("menuitem", { name: "Submit Pro Notes" }).click();
    await expect(page.getByText("Submit Professional Notes")).toBeVisible();
    await page.getByRole("button", { name: "Submit Notes" }).click();
    await expect(page.getByText("Pro notes submitted for review!")).toBeVisible();
    await expect(page).toHaveURL(/\/notetaker-dashboard$/);
    expect(fakeService.requests().filter((request) => request.method === "PATCH").map((request) => request.path)).toEqual(["/self/orders/order-nt/in-review"]);
    expect(fakeService.state.sessions.find((session) => session.id === "assigned")!.orders[0]!.orderStatus).toBe("in-review");
  });
});

test("a tile that throws shows \"<title> failed to render.\" and \"Try again\" mounts it again", async ({ page, openApp, fakeService }) => {
  addMediaSession(fakeService, { id: "failing", words: spacedWords(10) });
  await page.addInitScript(() => {
    const original = Element.prototype.querySelectorAll;
    (window as { __failTranscript?: boolean }).__failTranscript = true;
    Element.prototype.querySelectorAll = function (this: Element, selector: string) {
      if (selector === "p.transcript-block > span" && (window as { __failTranscript?: boolean }).__failTranscript) throw new Error("transcript broke");
      return original.call(this, selector);
    } as typeof Element.prototype.querySelectorAll;
  });
  await openSession(page, fakeService, openApp, "failing");
  await expect(page.getByText("Transcript failed to render.")).toBeVisible();
  await expect(page.locator(".vt-tile-body[data-panel='notes'] .tiptap")).toBeVisible();
  await page.evaluate(() => ((window as { __failTranscript?: boolean }).__failTranscript = false));
  await page.getByRole("button", { name: "Try again" }).click();
  await expect(page.getByRole("region", { name: "Transcript panel" })).toBeVisible();
  await expect(page.getByText("Transcript failed to render.")).toHaveCount(0);
});
