import { describe, expect, it, vi } from "vitest";
import { personalNotesRoom } from "../session-page.tsx";
import { isTypingTarget } from "../playback/typing-target.ts";
import { addToNotes } from "./add-to-notes.ts";
import { viewerShortcut } from "./use-viewer-shortcuts.ts";

const toastError = vi.hoisted(() => vi.fn());
vi.mock("sonner", () => ({ toast: { error: toastError, success: vi.fn() } }));

it.each([
  ["another user's shared session", { id: "s", userId: "owner", isShared: true }, "viewer", "s-viewer"],
  ["its owner", { id: "s", userId: "owner", isShared: true }, "owner", "s"],
  ["a session that is not shared", { id: "s", userId: "owner", isShared: false }, "viewer", "s"],
  ["nobody signed in", { id: "s", userId: "owner", isShared: true }, null, "s"],
])("the personal notes room of %s", (_name, session, userId, room) => {
  expect(personalNotesRoom(session, userId)).toBe(room);
});

describe("viewer keys", () => {
  const key = (key: string, mods: Partial<Record<"ctrlKey" | "metaKey" | "altKey" | "shiftKey", boolean>> = {}) => ({ key, ctrlKey: false, metaKey: false, altKey: false, shiftKey: false, ...mods });
  const floating = { floating: true, nudgeMode: false };
  const nudging = { floating: true, nudgeMode: true };
  it.each([
    ["Ctrl+; while floating", key(";", { ctrlKey: true }), floating, false, false, { kind: "toggle" }],
    ["Ctrl+; while docked", key(";", { ctrlKey: true }), { floating: false, nudgeMode: false }, false, false, null],
    ["Cmd+; on macOS", key(";", { metaKey: true }), floating, false, true, { kind: "toggle" }],
    ["Ctrl+; on macOS", key(";", { ctrlKey: true }), floating, false, true, null],
    ["Ctrl+ArrowUp", key("ArrowUp", { ctrlKey: true }), floating, false, false, { kind: "nudge", direction: "up" }],
    ["a plain arrow outside nudge mode", key("ArrowLeft"), floating, false, false, null],
    ["a plain arrow in nudge mode", key("ArrowLeft"), nudging, false, false, { kind: "nudge", direction: "left" }],
    ["Ctrl+; in a text field", key(";", { ctrlKey: true }), floating, true, false, null],
    ["an arrow in a text field in nudge mode", key("ArrowLeft"), nudging, true, false, null],
    ["Escape in a text field in nudge mode", key("Escape"), nudging, true, false, { kind: "leave" }],
    ["Escape outside nudge mode", key("Escape"), floating, false, false, null],
  ])("%s", (_name, event, state, typing, mac, action) => {
    expect(viewerShortcut(event, state, typing, mac)).toEqual(action);
  });

  it("treats fields, text areas, selects and editable areas as typing, but not buttons or checkboxes", () => {
    document.body.innerHTML = `<input id="text"><input id="box" type="checkbox"><textarea id="area"></textarea><select id="pick"></select><div contenteditable="true"><p id="inner">x</p></div><button id="button"></button>`;
    const typing = ["text", "box", "area", "pick", "inner", "button"].map((id) => isTypingTarget(document.getElementById(id)));
    expect(typing).toEqual([true, false, true, true, true, false]);
  });
});

describe("adding to notes", () => {
  it("inserts into the open editor, hands a popped-out panel the HTML, and toasts only when its caller asks", () => {
    const run = vi.fn();
    const chain = { focus: vi.fn(() => chain), insertContentAt: vi.fn(() => chain), run };
    const editor = { isDestroyed: false, state: { doc: { content: { size: 7 } } }, chain: () => chain } as never;
    expect(addToNotes({ editor }, "<p>a</p>", { toastOnFailure: true })).toBe(true);
    expect(chain.insertContentAt).toHaveBeenCalledWith(7, "<p>a</p>");
    const send = vi.fn();
    expect(addToNotes({ editor: null, sendToPopout: send }, "<p>b</p>", { toastOnFailure: true })).toBe(true);
    expect(send).toHaveBeenCalledWith("<p>b</p>");

    expect(addToNotes({ editor: null }, "<p>c</p>", { toastOnFailure: false })).toBe(false);
    expect(toastError).not.toHaveBeenCalled();
    expect(addToNotes({ editor: null }, "<p>c</p>", { toastOnFailure: true })).toBe(false);
    expect(toastError).toHaveBeenCalledTimes(1);
    expect(toastError).toHaveBeenCalledWith("Open the Notes panel first");
  });
});
