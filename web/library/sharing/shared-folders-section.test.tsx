import "../../i18n/index.ts";
import { act, cleanup, fireEvent, render, screen, within } from "@testing-library/react";
import { useState } from "react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { TooltipProvider } from "../../app/ui/index.ts";
import type { FolderSummary } from "../folders/folder-records.ts";
import { useSelection } from "../tables/index.ts";
import { SharedFoldersSection, type SharedFoldersSectionProps } from "./shared-folders-section.tsx";

afterEach(cleanup);

const AT = "2025-01-01T09:00:00.000Z";
function folder(n: number, extra: Partial<FolderSummary> = {}): FolderSummary {
  const id = `f${n}`;
  return {
    localId: id,
    remoteId: id,
    title: `Folder ${String(n).padStart(2, "0")}`,
    localCreatedAt: AT,
    remoteCreatedAt: AT,
    localUpdatedAt: AT,
    remoteUpdatedAt: AT,
    localDeletedAt: null,
    remoteDeletedAt: null,
    localArchivedAt: null,
    remoteArchivedAt: null,
    remoteIsShared: true,
    sharedBy: "Ivy Instructor",
    authors: [],
    myAccessRole: "viewer",
    ...extra,
  };
}

function Harness({ query: initialQuery = "", ...props }: Partial<SharedFoldersSectionProps> & { query?: string }) {
  const selection = useSelection();
  const [query, setQuery] = useState(initialQuery);
  return (
    <TooltipProvider>
      <input aria-label="dashboard search" value={query} onChange={(event) => setQuery(event.target.value)} />
      <SharedFoldersSection
        folders={[]}
        sessionCounts={{}}
        syncing={false}
        instructor={false}
        currentUserName="Sam Student"
        search={{ query, matchingFolderIds: [] }}
        onClearSearch={() => setQuery("")}
        selection={selection}
        selectionDisabled={false}
        onOpen={vi.fn()}
        onRecord={vi.fn()}
        onCreateShared={vi.fn()}
        {...props}
      />
    </TooltipProvider>
  );
}

const rowTitles = () => screen.queryAllByRole("row").map((row) => row.getAttribute("aria-label")).filter((label): label is string => label !== null && label.endsWith(" folder"));

// Rendering whole sections under happy-dom is slow on a busy machine; the bound is generous.
describe("SharedFoldersSection", { timeout: 30_000 }, () => {
  it("for someone who is not an instructor: 'Shared with me', 'Select' and no boxes", () => {
    render(<Harness folders={[folder(1)]} />);
    expect(screen.getByRole("button", { name: /Shared with me/ })).toBeTruthy();
    expect(screen.getAllByRole("columnheader")[0]!.textContent).toBe("Select");
    expect(screen.queryAllByRole("checkbox")).toHaveLength(0);
  });

  it("from page 2 a search lists every match, and page 1 follows when it ends", async () => {
    const folders = Array.from({ length: 7 }, (_, index) => folder(index + 1, { myAccessRole: "owner" }));
    render(<Harness instructor folders={folders} />);
    expect(rowTitles()).toHaveLength(5);
    fireEvent.click(screen.getByRole("button", { name: "Next page" }));
    expect(rowTitles()).toEqual(["Folder 06 folder", "Folder 07 folder"]);
    await act(async () => {
      fireEvent.change(screen.getByLabelText("dashboard search"), { target: { value: "folder 0" } });
    });
    expect(rowTitles()).toHaveLength(7);
    expect(screen.queryByRole("button", { name: "Next page" })).toBeNull();
    await act(async () => {
      fireEvent.change(screen.getByLabelText("dashboard search"), { target: { value: "" } });
    });
    expect(rowTitles()).toEqual([1, 2, 3, 4, 5].map((n) => `Folder 0${n} folder`));
  });

  it("matches by title or by the server's folder ids", () => {
    const folders = [folder(1), folder(3)];
    render(<Harness folders={folders} search={{ query: "xyz", matchingFolderIds: ["f3"] }} />);
    expect(rowTitles()).toEqual(["Folder 03 folder"]);
    cleanup();
    render(<Harness folders={folders} query="xyz" />);
    expect(screen.getByText("Nothing matched 'xyz'.")).toBeTruthy();
  });

  it("disables its boxes while other things are selected, and offers instructors to create one when empty", () => {
    render(<Harness instructor folders={[folder(1, { myAccessRole: "owner" })]} selectionDisabled />);
    for (const box of screen.getAllByRole("checkbox")) expect(box.hasAttribute("disabled")).toBe(true);
    cleanup();
    const onCreateShared = vi.fn();
    render(<Harness instructor onCreateShared={onCreateShared} />);
    fireEvent.click(within(screen.getByRole("table")).getByRole("button", { name: "Create shared folder" }));
    expect(onCreateShared).toHaveBeenCalled();
  });
});
