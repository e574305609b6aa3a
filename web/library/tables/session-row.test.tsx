import "../../i18n/index.ts";
import { act, cleanup, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { toast } from "sonner";
import { afterEach, describe, expect, it, vi } from "vitest";
import type { SessionSummary } from "../../app/records/session-summary.ts";
import { Table, TableBody, TooltipProvider } from "../../app/ui/index.ts";
import { SessionActionsMenu } from "./session-actions-menu.tsx";
import { SessionRow } from "./session-row.tsx";

afterEach(cleanup);

const upload = (mimeType: string, duration: number | null) => ({ id: mimeType, sessionId: "s-1", filename: "f", mimeType, sizeBytes: 1, duration, status: "upload-complete", createdAt: "", updatedAt: "" });

function session(uploads = [upload("audio/mp4", 0), upload("application/pdf", 5_000)]): SessionSummary {
  return {
    localId: "s-1",
    remoteId: "s-1",
    title: "Cell Biology",
    localCreatedAt: "",
    remoteCreatedAt: "",
    localUpdatedAt: "",
    remoteUpdatedAt: "",
    localDeletedAt: null,
    remoteDeletedAt: null,
    localArchivedAt: null,
    remoteArchivedAt: null,
    remoteIsShared: false,
    folderId: null,
    uploads,
    originalCreatedAt: "2025-01-04T09:00:00.000Z",
  };
}

function renderRow(onOpen = vi.fn(), onToggle = vi.fn(), dragIds?: () => string[]) {
  render(
    <TooltipProvider>
      <Table>
        <TableBody>
          <SessionRow session={session()} actions={{ onOpen, onArchive: vi.fn() }} notesStatus="done" selection={{ selected: false, onChange: onToggle }} dragIds={dragIds} />
        </TableBody>
      </Table>
    </TooltipProvider>,
  );
  return { row: screen.getByRole("row", { name: "Cell Biology, 0:05" }), onOpen, onToggle };
}

describe("session row keyboard", () => {
  it("Enter opens, Space toggles, Right enters the first control, Escape and Left return to the row", () => {
    const { row, onOpen, onToggle } = renderRow();
    const box = screen.getByRole("checkbox", { name: "Select Cell Biology" });
    expect(row.tabIndex).toBe(0);
    expect(box.tabIndex).toBe(-1);
    row.focus();
    fireEvent.keyDown(row, { key: "Enter" });
    expect(onOpen).toHaveBeenCalledTimes(1);
    fireEvent.keyDown(row, { key: " " });
    expect(onToggle).toHaveBeenCalledWith(true);

    for (const leaveKey of ["Escape", "ArrowLeft"]) {
      fireEvent.keyDown(row, { key: "ArrowRight" });
      expect(document.activeElement).toBe(box);
      expect(screen.getByRole("button", { name: "More options for 'Cell Biology'" }).tabIndex).toBe(0);
      fireEvent.keyDown(box, { key: leaveKey });
      expect(document.activeElement).toBe(row);
      expect(box.tabIndex).toBe(-1);
    }
    expect(onOpen).toHaveBeenCalledTimes(1);
  });

  it("shows the notes badge, the 2/5 style count and the title with its duration", () => {
    renderRow();
    expect(screen.getByText("Completed")).toBeTruthy();
    expect(screen.getByText("1/5")).toBeTruthy();
    expect(screen.getByRole("img", { name: "Audio" })).toBeTruthy();
  });
});

const menuButton = () => screen.getByRole("button", { name: "More options for 'Cell Biology'" });

describe("session row menu before and after the row wakes", () => {
  it("the pointer over the row mounts the menu, whose trigger stays out of the tab order of a row not entered", () => {
    const { row } = renderRow();
    expect(menuButton().getAttribute("aria-haspopup")).toBe("menu");
    fireEvent.pointerMove(row);
    expect(menuButton().id).not.toBe("");
    expect(menuButton().tabIndex).toBe(-1);
    fireEvent.keyDown(row, { key: "ArrowRight" });
    fireEvent.keyDown(menuButton(), { key: "Enter" });
    expect(screen.getAllByRole("menuitem").map((item) => item.textContent)).toEqual(["Open", "Archive", "Copy Session ID", "Copy desktop link"]);
  });

  it.each([
    ["wakes the menu of a still list", false, true],
    ["leaves the menu asleep while the list scrolls it under a still pointer", true, false],
  ])("the pointer entering the sleeping button %s", (_name, scrolling, wakes) => {
    render(
      <TooltipProvider>
        <div data-scrolling={scrolling ? "" : undefined}>
          <SessionActionsMenu session={session()} actions={{ onOpen: vi.fn() }} desktopShell />
        </div>
      </TooltipProvider>,
    );
    fireEvent.pointerEnter(menuButton());
    expect(menuButton().id !== "").toBe(wakes);
  });

  it("a focus given to the sleeping button stays on the trigger that replaces it, and Enter opens the menu", () => {
    render(
      <TooltipProvider>
        <SessionActionsMenu session={session()} actions={{ onOpen: vi.fn() }} desktopShell />
      </TooltipProvider>,
    );
    act(() => menuButton().focus());
    expect(document.activeElement).toBe(menuButton());
    expect(menuButton().id).not.toBe("");
    fireEvent.keyDown(document.activeElement!, { key: "Enter" });
    expect(screen.getAllByRole("menuitem").map((item) => item.textContent)).toEqual(["Open", "Copy Session ID"]);
  });

  it("a row given another session (a page turned) drops the woken, open menu of the one before", () => {
    const onToggle = vi.fn();
    const row = (shown: SessionSummary) => (
      <TooltipProvider>
        <Table>
          <TableBody>
            <SessionRow key="row-1" session={shown} actions={{ onOpen: vi.fn(), onArchive: vi.fn() }} notesStatus="none" selection={{ selected: false, onChange: onToggle }} />
          </TableBody>
        </Table>
      </TooltipProvider>
    );
    const { rerender } = render(row(session()));
    fireEvent.pointerMove(screen.getByRole("row"));
    fireEvent.pointerDown(menuButton(), { button: 0, ctrlKey: false, pointerType: "mouse" });
    expect(screen.getAllByRole("menuitem")).not.toHaveLength(0);
    rerender(row({ ...session(), localId: "s-2", remoteId: "s-2", title: "Organic Chemistry" }));
    expect(screen.queryAllByRole("menuitem")).toHaveLength(0);
    expect(screen.getByRole("button", { name: "More options for 'Organic Chemistry'" }).id).toBe("");
  });

  it("a drag shows the session's icon and title as its image", () => {
    const { row } = renderRow(vi.fn(), vi.fn(), () => ["s-1", "s-2"]);
    const handle = row.querySelector("[draggable]")!;
    const dataTransfer = { setData: vi.fn(), setDragImage: vi.fn(), effectAllowed: "" };
    fireEvent.dragStart(handle, { dataTransfer });
    expect(dataTransfer.setData).toHaveBeenCalledWith("application/x-session-ids", '["s-1","s-2"]');
    const image = dataTransfer.setDragImage.mock.calls[0]?.[0] as HTMLElement | undefined;
    expect(image?.textContent).toBe("Cell Biology");
    expect(image?.querySelector('[data-media-kind="audio"]')).not.toBeNull();
    fireEvent.dragEnd(handle);
    expect(row.textContent?.match(/Cell Biology/g)).toHaveLength(1);
  });
});

describe("session actions menu", () => {
  function openMenu(props: { uploads?: ReturnType<typeof upload>[]; desktopShell?: boolean } = {}) {
    render(
      <TooltipProvider>
        <SessionActionsMenu session={session(props.uploads)} actions={{ onOpen: vi.fn(), onRequestProNotes: vi.fn(), onArchive: vi.fn() }} desktopShell={props.desktopShell ?? false} />
      </TooltipProvider>,
    );
    const trigger = screen.getByRole("button", { name: "More options for 'Cell Biology'" });
    fireEvent.pointerDown(trigger, { button: 0, ctrlKey: false, pointerType: "mouse" });
    return () => screen.queryAllByRole("menuitem").map((item) => item.textContent);
  }

  it.each([
    ["a recording offers pro notes and the desktop link", {}, ["Open", "Request Pro Notes", "Archive", "Copy Session ID", "Copy desktop link"]],
    ["a PDF alone offers no pro notes", { uploads: [upload("application/pdf", 5_000)] }, ["Open", "Archive", "Copy Session ID", "Copy desktop link"]],
    ["the desktop shell has no desktop link", { desktopShell: true }, ["Open", "Request Pro Notes", "Archive", "Copy Session ID"]],
  ])("%s", (_name, props, expected) => {
    expect(openMenu(props)()).toEqual(expected);
  });

  it("claims a copy only after the write resolved; a refused write shows nothing", async () => {
    const success = vi.spyOn(toast, "success");
    const writeText = vi.fn().mockRejectedValueOnce(new DOMException("denied", "NotAllowedError")).mockResolvedValueOnce(undefined);
    vi.stubGlobal("navigator", { ...navigator, clipboard: { writeText } });
    openMenu();
    fireEvent.click(screen.getByRole("menuitem", { name: "Copy desktop link" }));
    await waitFor(() => expect(writeText).toHaveBeenCalledWith("vantrel://session/s-1"));
    await Promise.resolve();
    expect(success).not.toHaveBeenCalled();

    fireEvent.pointerDown(screen.getByRole("button", { name: "More options for 'Cell Biology'" }), { button: 0, ctrlKey: false, pointerType: "mouse" });
    fireEvent.click(await screen.findByRole("menuitem", { name: "Copy desktop link" }));
    await waitFor(() => expect(success).toHaveBeenCalledWith("Desktop link copied to clipboard"));
  });
});
