import "../../i18n/index.ts";
import { act, fireEvent, render, renderHook, screen } from "@testing-library/react";
import { describe, expect, it } from "vitest";
import * as Y from "yjs";
import { TooltipProvider } from "../../app/ui/index.ts";
import { chatChannel, readChatRegistry, sendChatMessage } from "../document/index.ts";
import { GuestChatPanel, useUnreadSince } from "./chat-panel.tsx";

function Panel({ doc, ended, name = "Guest ABC", onRename = () => {} }: { doc: Y.Doc; ended: boolean; name?: string; onRename?: (name: string) => void }) {
  return (
    <TooltipProvider>
      <GuestChatPanel doc={doc} uuid="g1" name={name} onRename={onRename} ended={ended} onClose={() => {}} />
    </TooltipProvider>
  );
}

describe("the guest's chat panel", () => {
  it("sends on Enter, registers the guest, renames, and swaps the input for the end notice", () => {
    const doc = new Y.Doc();
    const renamed: string[] = [];
    const view = render(<Panel doc={doc} ended={false} onRename={(name) => renamed.push(name)} />);
    const input = screen.getByRole("textbox", { name: "Type a message..." });
    fireEvent.change(input, { target: { value: "Hello there" } });
    fireEvent.keyDown(input, { key: "Enter" });
    expect(chatChannel(doc, "g1").length).toBe(1);
    expect(readChatRegistry(doc).map((entry) => entry.name)).toEqual(["Guest ABC"]);
    act(() => void sendChatMessage(doc, "g1", { role: "captioner", name: "Captioner" }, "Hi"));
    expect(screen.getByText("Hi")).toBeTruthy();

    fireEvent.click(screen.getByRole("button", { name: "Change your name" }));
    const field = screen.getByRole("textbox", { name: "Change your name" });
    fireEvent.change(field, { target: { value: "Ada" } });
    fireEvent.keyDown(field, { key: "Escape" });
    expect(renamed).toEqual([]);
    fireEvent.click(screen.getByRole("button", { name: "Change your name" }));
    fireEvent.change(screen.getByRole("textbox", { name: "Change your name" }), { target: { value: "Ada" } });
    fireEvent.keyDown(screen.getByRole("textbox", { name: "Change your name" }), { key: "Enter" });
    expect(renamed).toEqual(["Ada"]);

    view.rerender(<Panel doc={doc} ended name="Ada" />);
    expect(screen.getByText("Session has ended")).toBeTruthy();
    expect(screen.queryByRole("textbox", { name: "Type a message..." })).toBeNull();
  });

  it("counts what arrived since the panel was last opened or closed, none while open", () => {
    const { result, rerender } = renderHook(({ total, open }) => useUnreadSince(total, open), { initialProps: { total: 3, open: false } });
    expect(result.current).toBe(0);
    rerender({ total: 17, open: false });
    expect(result.current).toBe(14);
    rerender({ total: 17, open: true });
    expect(result.current).toBe(0);
    rerender({ total: 18, open: true });
    rerender({ total: 20, open: false });
    expect(result.current).toBe(0);
    rerender({ total: 22, open: false });
    expect(result.current).toBe(2);
  });
});
