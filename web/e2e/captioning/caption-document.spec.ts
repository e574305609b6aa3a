// The captioner and a guest in two browser contexts on one caption document of a real
// collaboration server; Node peers write into it as any guest could.
import type { Browser, Page } from "@playwright/test";
import { installNetworkGuard } from "../support/network-guard.ts";
import { expect, FAKE_MEDIA_LAUNCH, test } from "./captioning-fixtures.ts";

test.use({ launchOptions: FAKE_MEDIA_LAUNCH, collaboration: true });

const editorText = (page: Page) => page.locator(".ProseMirror");
const connection = (page: Page) => page.getByTestId("connection");

async function guestContext(browser: Browser) {
  const context = await browser.newContext();
  const guard = await installNetworkGuard(context);
  return { page: await context.newPage(), context, guard };
}

test.describe("the shared caption document", () => {
  test("captions, the partial line and chat reach the other page; awareness carries the role", async ({ page, browser, openCaptioning, stt }) => {
    const guest = await guestContext(browser);
    try {
      await openCaptioning(page, { role: "captioner", session: "live-1" });
      await openCaptioning(guest.page, { role: "guest", session: "live-1" });
      await expect(connection(page)).toHaveText("connected");
      await expect(connection(guest.page)).toHaveText("connected");
      await expect(guest.page.getByTestId("presence")).toHaveText("captioner present");

      await page.getByRole("button", { name: "Toggle captioning" }).click();
      await expect(page.getByTestId("status")).toHaveText("active");
      stt.inject({ send: { message_type: "partial_transcript", text: "Welcome to the lec" } });
      await expect(page.getByTestId("partial")).toHaveText("Welcome to the lec");
      await expect(guest.page.locator('[data-slot="caption-partial"]')).toHaveText("Welcome to the lec");

      stt.inject({ send: { message_type: "committed_transcript_with_timestamps", text: "Welcome to the lecture." } });
      await expect(editorText(page)).toHaveText("Welcome to the lecture.");
      await expect(editorText(guest.page)).toHaveText("Welcome to the lecture.");
      await expect(guest.page.locator('[data-slot="caption-partial"]')).toHaveCount(0);
      await expect(editorText(guest.page)).toHaveAttribute("contenteditable", "false");
      await expect(editorText(guest.page)).toHaveAttribute("spellcheck", "false");

      await guest.page.getByLabel("Message").fill("  Could you repeat that?  ");
      await guest.page.getByRole("button", { name: "Send" }).click();
      const guestName = await guest.page.getByTestId("guest-name").innerText();
      await expect(page.getByTestId("chat-messages")).toHaveText(`${guestName}: Could you repeat that?`);
      await expect(page.getByTestId("chat-guests")).toHaveText(guestName);
      await expect(page.getByTestId("guests-viewing")).toHaveText("1");

      const roles = async (p: Page) =>
        (await p.evaluate(() => (window as unknown as { __vtCaptioning: { awareness: () => { role?: string }[] } }).__vtCaptioning.awareness()))
          .map((state) => state.role)
          .sort();
      await expect.poll(() => roles(page)).toEqual(["captioner", "guest"]);
      await expect.poll(() => roles(guest.page)).toEqual(["captioner", "guest"]);
    } finally {
      await guest.context.close();
    }
    expect(guest.guard.blocked).toEqual([]);
  });

  test("a guest leaving takes its registry entry; the chat stays", async ({ page, browser, openCaptioning, peer }) => {
    const guest = await guestContext(browser);
    await openCaptioning(page, { role: "captioner", session: "live-2" });
    await openCaptioning(guest.page, { role: "guest", session: "live-2" });
    await expect(page.getByTestId("guests-viewing")).toHaveText("1");
    await guest.page.getByLabel("Message").fill("Bye");
    await guest.page.getByRole("button", { name: "Send" }).click();
    await expect(page.getByTestId("chat-messages")).toContainText("Bye");
    await guest.page.getByRole("button", { name: "Leave page" }).click();
    await expect(page.getByTestId("guests-viewing")).toHaveText("0");
    await expect(page.getByTestId("chat-messages")).toContainText("Bye");
    const node = await peer("live-2");
    expect(Object.keys(node.doc.getMap("guestRegistry").toJSON())).toEqual([]);
    expect(Object.keys(node.doc.getMap("chatRegistry").toJSON())).toHaveLength(1);
    await guest.context.close();
  });

  test("whatever a peer writes, the chat keeps rendering, as text only", async ({ page, openCaptioning, peer }) => {
    await openCaptioning(page, { role: "captioner", session: "live-3" });
    await expect(connection(page)).toHaveText("connected");
    const node = await peer("live-3");
    const good = { id: "m-ok", senderRole: "guest", senderName: "Eve", text: "A fair question", timestamp: 3 };
    await node.write((doc) => {
      const registry = doc.getMap("chatRegistry");
      registry.set("missing", {});
      registry.set("numbered", { name: 42, firstMessageAt: 1 });
      registry.set("texttime", { name: "Late", firstMessageAt: "soon" });
      registry.set("eve", { name: "<b>Eve</b> the very long name that goes on", firstMessageAt: 2 });
      doc.getArray("chat:eve").push([
        { id: "m-missing" },
        { ...good, id: "m-html", text: '<img src="x" onerror="window.__vtInjected = 1">', timestamp: 1 },
        { ...good, id: "m-long", text: "y".repeat(10_000), timestamp: 2 },
        { ...good, id: "m-texttime", timestamp: "later" },
        { ...good, senderName: 99 },
        good,
      ]);
      doc.getArray("chat:numbered").push([good]);
      doc.getMap("sessionMeta").set("captionerLastSeen", { not: "text" });
    });

    const messages = page.getByTestId("chat-messages").locator("li");
    await expect(messages).toHaveText([
      'Eve: <img src="x" onerror="window.__vtInjected = 1">',
      `Eve: ${"y".repeat(500)}`,
      "Eve: A fair question",
    ]);
    await expect(page.getByTestId("chat-guests").locator("li")).toHaveText(["<b>Eve</b> the very long name that goes on".slice(0, 30)]);
    await expect(page.locator("[data-testid=chat-messages] img, [data-testid=chat-guests] b")).toHaveCount(0);
    expect(await page.evaluate(() => (window as unknown as { __vtInjected?: number }).__vtInjected)).toBeUndefined();

    // The captioner's own writing still works after all of it.
    await page.evaluate(() => (window as unknown as { __vtCaptioning: { editor: { appendText(text: string): void } } }).__vtCaptioning.editor.appendText("Still here."));
    await expect(editorText(page)).toHaveText("Still here.");
  });

  test("the captioner's editor: its toolbar in order, and appends undone and redone through the shared history", async ({ page, openCaptioning }) => {
    await openCaptioning(page, { role: "captioner", session: "live-5" });
    await expect(connection(page)).toHaveText("connected");
    const toolbar = page.getByRole("toolbar", { name: "Caption formatting" });
    const names = await toolbar.getByRole("button").evaluateAll((buttons) => buttons.map((button) => button.getAttribute("aria-label")));
    expect(names).toEqual([
      "Undo",
      "Redo",
      "Bold, off",
      "Italic, off",
      "Heading 2, off",
      "Heading 3, off",
      "Bulleted list, off",
      "Numbered list, off",
      "Code block, off",
      "Insert math",
    ]);
    type Handle = { appendText(text: string): void; undo(): void; redo(): void; getText(): string; getHTML(): string };
    const run = (step: string) =>
      page.evaluate((name) => {
        const editor = (window as unknown as { __vtCaptioning: { editor: Handle } }).__vtCaptioning.editor;
        if (name === "append") {
          editor.appendText("First block.");
          editor.appendText("Second block.");
        } else if (name === "undo") editor.undo();
        else if (name === "redo") editor.redo();
        return { text: editor.getText(), html: editor.getHTML() };
      }, step);
    expect(await run("append")).toEqual({ text: "First block.\nSecond block.", html: "<p>First block.</p><p>Second block.</p>" });
    expect((await run("undo")).text).not.toContain("Second block.");
    expect((await run("redo")).text).toContain("Second block.");

    await toolbar.getByRole("button", { name: "Insert math" }).click();
    await expect(page.getByRole("dialog", { name: "Insert math" })).toBeVisible();
    await page.keyboard.press("Escape");
    await expect(page.getByRole("dialog")).toHaveCount(0);
  });

  test("the captioner leaving writes 0 and the guest sees the captioner away", async ({ page, browser, openCaptioning, peer }) => {
    const guest = await guestContext(browser);
    try {
      await openCaptioning(page, { role: "captioner", session: "live-4" });
      await openCaptioning(guest.page, { role: "guest", session: "live-4" });
      await expect(guest.page.getByTestId("presence")).toHaveText("captioner present");
      // Leaving the page inside the app (it unmounts) writes the leave mark.
      await page.getByRole("button", { name: "Leave page" }).click();
      await expect(guest.page.getByTestId("presence")).toHaveText("captioner away");
      const node = await peer("live-4");
      expect(node.doc.getMap("sessionMeta").get("captionerLastSeen")).toBe("0");
    } finally {
      await guest.context.close();
    }
  });
});
