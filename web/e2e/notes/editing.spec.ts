// The notes editor's own behaviour in Chromium: links, paste, toolbar, images, descriptions,
// formulas and seeding.
import { execFileSync } from "node:child_process";
import { writeFileSync } from "node:fs";
import { deflateSync } from "node:zlib";
import type { Page } from "@playwright/test";
import { expect, noteText, surface, test } from "./notes-fixtures.ts";

const html = (page: Page) => page.evaluate(() => (window as unknown as { vtNotes: { editor: { getHTML(): string } } }).vtNotes.editor.getHTML());
const toolbar = (page: Page) => page.locator('[data-slot="note-toolbar"]');
const item = (page: Page, name: string) => toolbar(page).locator(`[data-toolbar-item="${name}"]`);

/** Records, after the editor's handlers, whether the page's last click was cancelled. */
async function watchClicks(page: Page) {
  await page.evaluate(() => {
    window.addEventListener("click", (event) => ((window as unknown as { lastClickPrevented: boolean }).lastClickPrevented = event.defaultPrevented));
  });
}
const lastClickPrevented = (page: Page) => page.evaluate(() => (window as unknown as { lastClickPrevented: boolean }).lastClickPrevented);

const PNG_BASE64 =
  "iVBORw0KGgoAAAANSUhEUgAAABAAAAAQCAIAAACQkWg2AAAAGElEQVR4nGNgYPj/n4GBgYGRgYGBgQEAZQ4F/oQ9v5kAAAAASUVORK5CYII=";

/** A plain RGB PNG of the given size (what the HEIC encoder reads). */
function rgbPng(width: number, height: number): Buffer {
  const crcTable = Array.from({ length: 256 }, (_, n) => {
    let c = n;
    for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    return c >>> 0;
  });
  const crc = (bytes: Buffer) => {
    let c = 0xffffffff;
    for (const byte of bytes) c = crcTable[(c ^ byte) & 255]! ^ (c >>> 8);
    return (c ^ 0xffffffff) >>> 0;
  };
  const chunk = (type: string, data: Buffer) => {
    const body = Buffer.concat([Buffer.from(type, "ascii"), data]);
    const frame = Buffer.alloc(8 + data.length + 4);
    frame.writeUInt32BE(data.length, 0);
    body.copy(frame, 4);
    frame.writeUInt32BE(crc(body), 8 + data.length);
    return frame;
  };
  const header = Buffer.alloc(13);
  header.writeUInt32BE(width, 0);
  header.writeUInt32BE(height, 4);
  header[8] = 8; // bit depth
  header[9] = 2; // RGB
  const rows = Buffer.alloc((width * 3 + 1) * height);
  for (let y = 0; y < height; y++) {
    for (let x = 0; x < width; x++) rows.set([x * 4, y * 5, 128], y * (width * 3 + 1) + 1 + x * 3);
  }
  return Buffer.concat([Buffer.from([137, 80, 78, 71, 13, 10, 26, 10]), chunk("IHDR", header), chunk("IDAT", deflateSync(rows)), chunk("IEND", Buffer.alloc(0))]);
}

test.describe("links", () => {
  test("in a browser: a plain click places the caret, Ctrl+click opens a new tab without opener; read-only opens on a click", async ({ context, page, app, openNotes }) => {
    const target = app.url("/linked-page");
    const content = `<p>Go <a href="${target}">there</a> or <a href="mailto:ada@example.com">mail</a></p>`;
    await openNotes(page, { collaborative: false, content });
    await watchClicks(page);
    const link = surface(page).getByText("there");

    let opened = 0;
    context.on("page", () => (opened += 1));
    await link.click();
    expect(await page.evaluate(() => (window as unknown as { vtNotes: { editor: { state: { selection: { from: number } } } } }).vtNotes.editor.state.selection.from)).toBeGreaterThan(3);
    expect(opened).toBe(0);

    const [tab] = await Promise.all([context.waitForEvent("page"), link.click({ modifiers: ["Control"] })]);
    await tab.waitForLoadState();
    expect(tab.url()).toBe(target);
    expect(await tab.evaluate(() => window.opener)).toBeNull();
    await tab.close();

    // Mail links stay the browser's.
    await surface(page).getByText("mail").click({ modifiers: ["Control"] });
    expect(await lastClickPrevented(page)).toBe(false);

    const reader = await context.newPage();
    await openNotes(reader, { collaborative: false, content, editable: false });
    const [readTab] = await Promise.all([context.waitForEvent("page"), surface(reader).getByText("there").click()]);
    await readTab.waitForLoadState();
    expect(readTab.url()).toBe(target);
  });

  test.describe("in the desktop host", () => {
    test.use({ desktopHost: true });

    test("Ctrl+click opens through the host once; mail links are consumed", async ({ page, host, openNotes }) => {
      host!.handle("plugin:opener|open_url", () => null);
      await openNotes(page, {
        collaborative: false,
        content: '<p><a href="https://example.com/page">site</a> <a href="mailto:ada@example.com">mail</a></p>',
      });
      await watchClicks(page);
      await surface(page).getByText("site").click();
      expect(host!.callsOf("plugin:opener|open_url")).toHaveLength(0);
      await surface(page).getByText("site").click({ modifiers: ["Control"] });
      await expect.poll(() => host!.callsOf("plugin:opener|open_url").map((call) => call.args)).toEqual([{ url: "https://example.com/page" }]);
      expect(await lastClickPrevented(page)).toBe(true);

      await surface(page).getByText("mail").click({ modifiers: ["Control"] });
      expect(await lastClickPrevented(page)).toBe(true);
      expect(host!.callsOf("plugin:opener|open_url")).toHaveLength(1);
    });
  });

  test("hrefs other than web, mail and phone links are dropped on parse, paste and set", async ({ page, openNotes }) => {
    await openNotes(page, { collaborative: false, content: '<p><a href="javascript:alert(1)">bad</a> <a href="tel:+4712345678">call</a></p>' });
    expect(await html(page)).not.toContain("javascript:");
    expect(await html(page)).toContain('href="tel:+4712345678"');

    await page.evaluate(() => {
      const editor = (window as unknown as { vtNotes: { editor: { commands: Record<string, (...args: unknown[]) => boolean> } } }).vtNotes.editor;
      editor.commands.selectAll!();
      editor.commands.setLink!({ href: "data:text/html,<script>alert(1)</script>" });
    });
    expect(await html(page)).not.toContain("data:text/html");

    await surface(page).click();
    await page.keyboard.press("End");
    await page.evaluate(() => {
      const data = new DataTransfer();
      data.setData("text/html", '<a href="vbscript:msgbox">pasted</a>');
      document.querySelector(".ProseMirror")!.dispatchEvent(new ClipboardEvent("paste", { clipboardData: data, bubbles: true, cancelable: true }));
    });
    await expect(surface(page)).toContainText("pasted");
    expect(await html(page)).not.toContain("vbscript:");
  });
});

test("pasted text keeps its background and loses its text colour", async ({ page, openNotes }) => {
  await openNotes(page, { collaborative: false });
  await surface(page).click();
  await page.evaluate(() => {
    const data = new DataTransfer();
    data.setData("text/html", '<span style="color: red; background-color: yellow">x</span>');
    document.querySelector(".ProseMirror")!.dispatchEvent(new ClipboardEvent("paste", { clipboardData: data, bubbles: true, cancelable: true }));
  });
  await expect(surface(page)).toHaveText("x");
  const pasted = await html(page);
  expect(pasted).toContain("yellow");
  expect(pasted).not.toContain("red");
});

test.describe("toolbar", () => {
  test("simple items in order, the advanced ones after them, sizes, states and zoom", async ({ page, openNotes }) => {
    await openNotes(page, { collaborative: false });
    const items = () => toolbar(page).locator("[data-toolbar-item]").evaluateAll((nodes) => nodes.map((node) => node.getAttribute("data-toolbar-item")));
    const simple = ["undo", "redo", "font-size", "bold", "italic", "underline", "bullet-list", "numbered-list", "link", "math"];
    expect(await items()).toEqual([...simple, "mode", "zoom"]);
    await item(page, "mode").click();
    expect(await items()).toEqual([
      ...simple,
      "heading", "strike", "highlight", "text-colour", "subscript", "superscript",
      "align-left", "align-center", "align-right", "justify", "task-list", "blockquote", "code-block", "horizontal-rule", "image",
      "mode", "zoom",
    ]);

    await expect(item(page, "font-size")).toHaveAccessibleName("Font size: 11");
    await expect(page.getByRole("button", { name: "Bold, off" })).toBeVisible();
    await surface(page).click();
    await page.getByRole("button", { name: "Bold, off" }).click();
    await expect(page.getByRole("button", { name: "Bold, on" })).toBeVisible();

    // The size list by keyboard: the current entry is focused, the arrows wrap around.
    await item(page, "font-size").focus();
    await page.keyboard.press("Enter");
    const list = page.getByRole("listbox", { name: "Font size" });
    await expect(list).toBeFocused();
    await expect(list.locator('[data-active="true"]')).toHaveText("11");
    await page.keyboard.press("ArrowDown");
    await page.keyboard.press("Enter");
    await expect(item(page, "font-size")).toHaveAccessibleName("Font size: 12");
    await item(page, "font-size").click();
    await page.keyboard.press("Home");
    await page.keyboard.press("ArrowUp");
    await expect(list.locator('[data-active="true"]')).toHaveText("96");
    await page.keyboard.press("Escape");
    await expect(list).toHaveCount(0);

    await item(page, "zoom").click();
    await page.getByRole("option", { name: "150%" }).click();
    const area = (await page.locator('[data-slot="note-editor-area"]').boundingBox())!;
    const scaled = (await page.locator(".vt-note-surface").boundingBox())!;
    expect(Math.abs(scaled.width - area.width)).toBeLessThan(2);
    expect(await page.locator(".vt-note-surface").evaluate((node) => getComputedStyle(node).transform)).toBe("matrix(1.5, 0, 0, 1.5, 0, 0)");
  });

  test("under 450 px the whole panel scrolls as one, with the simple toolbar in view", async ({ page, openNotes }) => {
    await page.setViewportSize({ width: 400, height: 500 });
    await openNotes(page, { collaborative: false, content: Array.from({ length: 40 }, (_, n) => `<p>Line ${n + 1}</p>`).join("") });
    const panel = page.locator('[data-slot="note-editor"]');
    const scrolls = await panel.evaluate((node) => ({ own: node.scrollHeight > node.clientHeight, overflow: getComputedStyle(node).overflowY }));
    expect(scrolls).toEqual({ own: true, overflow: "auto" });
    expect(await page.locator('[data-slot="note-editor-area"]').evaluate((node) => getComputedStyle(node).overflowY)).toBe("visible");
    await panel.evaluate((node) => node.scrollTo(0, node.scrollHeight));
    const bar = (await toolbar(page).boundingBox())!;
    const panelBox = (await panel.boundingBox())!;
    expect(Math.round(bar.y)).toBe(Math.round(panelBox.y));
  });
});

test.describe("images", () => {
  test("a PNG goes in as a data URL with an empty description", async ({ page, openNotes }, testInfo) => {
    await openNotes(page, { collaborative: false });
    await item(page, "mode").click();
    const file = testInfo.outputPath("dot.png");
    writeFileSync(file, Buffer.from(PNG_BASE64, "base64"));
    await page.locator('[data-slot="image-file-input"]').setInputFiles(file);
    await expect(surface(page).locator("img")).toHaveCount(1);
    expect(await html(page)).toMatch(/<img src="data:image\/png;base64,[^"]+" alt="">/);
  });

  test("an iPhone photo is converted to JPEG; a broken one is refused with a message", async ({ page, openNotes }, testInfo) => {
    test.slow(); // the converter is a large module
    const png = testInfo.outputPath("photo.png");
    writeFileSync(png, rgbPng(64, 48));
    const heic = testInfo.outputPath("IMG_0001.HEIC");
    execFileSync("heif-enc", [png, "-o", heic]);
    const broken = testInfo.outputPath("broken.heic");
    writeFileSync(broken, "this is not a photo");

    await openNotes(page, { collaborative: false });
    await item(page, "mode").click();
    await page.locator('[data-slot="image-file-input"]').setInputFiles(broken);
    await expect(page.getByText("Couldn't convert that iPhone photo. Try a different image.")).toBeVisible({ timeout: 30_000 });
    expect(await surface(page).locator("img").count()).toBe(0);

    const converter = page.waitForEvent("worker");
    await page.locator('[data-slot="image-file-input"]').setInputFiles(heic);
    await expect(page.getByText("Converting iPhone photo...")).toBeVisible();
    // The converter decodes in a worker. Under Playwright a new worker may sit unstarted until
    // the test addresses it; that says nothing about the page itself.
    const worker = await converter;
    await expect
      .poll(async () => {
        await worker.evaluate(() => true).catch(() => {});
        return surface(page).locator("img").count();
      }, { timeout: 150_000 })
      .toBe(1);
    expect(await html(page)).toMatch(/<img src="data:image\/jpeg;base64,/);
  });

  test("descriptions stop at 250 characters; long ones are cut with Read more", async ({ page, openNotes }) => {
    await openNotes(page, { collaborative: false, content: `<p>Photo:</p><img src="data:image/png;base64,${PNG_BASE64}">` });
    await surface(page).locator(".vt-note-image-frame").hover();
    await page.getByRole("button", { name: "Add alt text" }).click();
    const dialog = page.getByRole("dialog", { name: "Image descriptions" });
    const field = dialog.getByLabel("Image description", { exact: true });
    await expect(field).toBeVisible();
    await field.fill("");
    await field.pressSequentially("a".repeat(20));
    await field.fill("word ".repeat(60));
    await expect(field).toHaveValue("word ".repeat(50));
    await expect(dialog.getByText("250 / 250 characters")).toBeVisible();
    await dialog.getByRole("button", { name: "Save" }).click();
    await expect(dialog).toHaveCount(0);

    const caption = surface(page).locator(".vt-note-image-alt");
    await expect(caption).toContainText("[ALT TEXT]");
    await expect(caption).toContainText(`${"word ".repeat(30).slice(0, 150)}... `);
    await caption.getByRole("button", { name: "Read more" }).click();
    await expect(caption.getByRole("button", { name: "Show less" })).toBeVisible();
    expect(await html(page)).toContain(`alt="${"word ".repeat(50)}"`);
  });
});

test.describe("formulas", () => {
  test("the selection becomes an inline formula; Ctrl+Enter submits; an empty field cannot", async ({ page, openNotes }) => {
    await openNotes(page, { collaborative: false, content: "<p>a+b</p>" });
    await surface(page).click();
    await page.keyboard.press("Control+A");
    await item(page, "math").click();
    const dialog = page.getByRole("dialog", { name: "Insert math" });
    const field = dialog.getByLabel("Formula (LaTeX)");
    await expect(field).toHaveValue("a+b");
    await expect(field).toBeFocused();
    await field.fill("  ");
    await expect(dialog.getByRole("button", { name: "Insert math" })).toBeDisabled();
    await field.fill("a+b");
    await expect(dialog.locator("[data-math-preview] .katex")).toBeVisible();
    await field.press("Control+Enter");
    await expect(dialog).toHaveCount(0);
    expect(await html(page)).toBe('<p><span data-latex="a+b" data-type="inline-math"></span></p>');
  });

  test("a block formula opens in edit mode with a display preview and stays a block; errors preview and save", async ({ page, openNotes }) => {
    await openNotes(page, { collaborative: false, content: '<p>Before</p><div data-type="block-math" data-latex="E=mc^2"></div>' });
    await surface(page).locator('[data-type="block-math"]').click();
    const dialog = page.getByRole("dialog", { name: "Edit math" });
    await expect(dialog.getByLabel("Formula (LaTeX)")).toHaveValue("E=mc^2");
    await expect(dialog.locator("[data-math-preview] .katex-display")).toBeVisible();
    await dialog.getByLabel("Formula (LaTeX)").fill("\\frac{1}{");
    await expect(dialog.locator("[data-math-preview] .katex-error")).toBeVisible();
    await dialog.getByRole("button", { name: "Save" }).click();
    await expect(dialog).toHaveCount(0);
    expect(await html(page)).toContain('<div data-latex="\\frac{1}{" data-type="block-math"></div>');
  });
});

test("two pages opening an empty room with a seed at once apply it exactly once", async ({ context, page, openNotes }) => {
  const other = await context.newPage();
  await Promise.all([
    openNotes(page, { room: "pro-notes", seed: "<p>Legacy notes</p>", editable: false }),
    openNotes(other, { room: "pro-notes", seed: "<p>Legacy notes</p>", editable: false }),
  ]);
  await expect.poll(() => noteText(page), { timeout: 15_000 }).toBe("Legacy notes");
  await expect.poll(() => noteText(other), { timeout: 15_000 }).toBe("Legacy notes");
  // Both settle times are over once both show the seed and one more settle time has passed.
  await page.waitForTimeout(1_500);
  const calls = await Promise.all([page, other].map((p) => p.evaluate(() => (window as unknown as { vtNotes: { seedCalls: number } }).vtNotes.seedCalls)));
  expect(calls[0]! + calls[1]!).toBe(1);
  expect([await noteText(page), await noteText(other)]).toEqual(["Legacy notes", "Legacy notes"]);
});
