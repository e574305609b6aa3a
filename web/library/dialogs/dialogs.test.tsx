import "../../i18n/index.ts";
import { act, cleanup, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { toast } from "sonner";
import { afterEach, describe, expect, it, vi } from "vitest";
import { CreateFolderDialog } from "./create-folder-dialog.tsx";
import { MoveToFolderDialog } from "./move-to-folder-dialog.tsx";
import { RenameDialog } from "./rename-dialog.tsx";

afterEach(cleanup);

const type = (field: HTMLElement, value: string) => fireEvent.change(field, { target: { value } });

describe("CreateFolderDialog", () => {
  it("takes 50 characters with a counter, refuses more, and cannot submit spaces", async () => {
    const onConfirm = vi.fn(async () => undefined);
    render(<CreateFolderDialog open onOpenChange={() => {}} onConfirm={onConfirm} />);
    const field = screen.getByRole("textbox", { name: /Folder name/ });
    expect(field.getAttribute("maxlength")).toBe("50");
    type(field, "x".repeat(51));
    expect((field as HTMLInputElement).value).toHaveLength(50);
    expect(screen.getByTestId("name-counter").textContent).toBe("50/50");
    type(field, "   ");
    const create = screen.getByRole("button", { name: "Create" });
    expect(create.getAttribute("aria-disabled")).toBe("true");
    fireEvent.click(create);
    expect(onConfirm).not.toHaveBeenCalled();
  });

  it("a failed creation keeps the dialog open with its error and the failure toast", async () => {
    const failed = vi.spyOn(toast, "error");
    const onOpenChange = vi.fn();
    render(<CreateFolderDialog open onOpenChange={onOpenChange} onConfirm={() => Promise.reject(new Error("down"))} />);
    type(screen.getByRole("textbox", { name: /Folder name/ }), "  Biology  ");
    fireEvent.click(screen.getByRole("button", { name: "Create" }));
    expect(await screen.findByRole("alert")).toHaveProperty("textContent", "Could not create folder. Please try again.");
    expect(failed).toHaveBeenCalledWith("Could not create folder.");
    expect(onOpenChange).not.toHaveBeenCalledWith(false);
  });

  it("passes the trimmed name and closes with the success toast", async () => {
    const done = vi.spyOn(toast, "success");
    const onConfirm = vi.fn(async () => undefined);
    const onOpenChange = vi.fn();
    render(<CreateFolderDialog open onOpenChange={onOpenChange} onConfirm={onConfirm} />);
    type(screen.getByRole("textbox", { name: /Folder name/ }), "  Biology  ");
    fireEvent.click(screen.getByRole("button", { name: "Create" }));
    await waitFor(() => expect(onOpenChange).toHaveBeenCalledWith(false));
    expect(onConfirm).toHaveBeenCalledWith("Biology", false, []);
    expect(done).toHaveBeenCalledWith("Folder created");
  });

  it("while locked, neither Create nor Cancel acts", () => {
    const onConfirm = vi.fn(async () => undefined);
    const onOpenChange = vi.fn();
    render(<CreateFolderDialog open onOpenChange={onOpenChange} onConfirm={onConfirm} submitLocked dismissalLocked />);
    type(screen.getByRole("textbox", { name: /Folder name/ }), "Biology");
    fireEvent.click(screen.getByRole("button", { name: "Create" }));
    fireEvent.click(screen.getByRole("button", { name: "Cancel" }));
    expect(onConfirm).not.toHaveBeenCalled();
    expect(onOpenChange).not.toHaveBeenCalled();
  });
});

describe("RenameDialog", () => {
  it("a name equal after trimming closes with no request and no toast", () => {
    const onConfirm = vi.fn(async () => undefined);
    const onOpenChange = vi.fn();
    const shown = vi.spyOn(toast, "success");
    render(<RenameDialog open onOpenChange={onOpenChange} currentName="Week 1" itemType="folder" onConfirm={onConfirm} />);
    expect(screen.getByText("Give this folder a new name.")).toBeTruthy();
    type(screen.getByRole("textbox", { name: "Name" }), "  Week 1 ");
    fireEvent.click(screen.getByRole("button", { name: "Save" }));
    expect(onOpenChange).toHaveBeenCalledWith(false);
    expect(onConfirm).not.toHaveBeenCalled();
    expect(shown).not.toHaveBeenCalled();
  });

  it("renames with the trimmed name, or keeps the dialog open with the error", async () => {
    const failed = vi.spyOn(toast, "error");
    const onConfirm = vi.fn().mockRejectedValueOnce(new Error("down")).mockResolvedValueOnce(undefined);
    const onOpenChange = vi.fn();
    render(<RenameDialog open onOpenChange={onOpenChange} currentName="Week 1" itemType="session" onConfirm={onConfirm} />);
    type(screen.getByRole("textbox", { name: "Name" }), " Week 2 ");
    fireEvent.click(screen.getByRole("button", { name: "Save" }));
    expect(await screen.findByRole("alert")).toHaveProperty("textContent", "Could not rename. Please try again.");
    expect(failed).toHaveBeenCalledWith("Could not rename. Please try again.");
    fireEvent.click(screen.getByRole("button", { name: "Save" }));
    await waitFor(() => expect(onOpenChange).toHaveBeenCalledWith(false));
    expect(onConfirm).toHaveBeenLastCalledWith("Week 2");
  });
});

describe("MoveToFolderDialog", () => {
  it("counts the sessions; without folders it offers only Create folder", () => {
    const onCreateFolder = vi.fn();
    const onOpenChange = vi.fn();
    render(<MoveToFolderDialog open onOpenChange={onOpenChange} folders={[]} sessionCount={3} onConfirm={vi.fn()} onCreateFolder={onCreateFolder} />);
    expect(screen.getByText("Move 3 sessions to a folder.")).toBeTruthy();
    expect(screen.getByText("No folders yet.")).toBeTruthy();
    expect(screen.getAllByRole("button").map((button) => button.textContent)).toEqual(["Create folder"]);
    act(() => screen.getByRole("button", { name: "Create folder" }).click());
    expect(onOpenChange).toHaveBeenCalledWith(false);
    expect(onCreateFolder).toHaveBeenCalled();
  });

  it("Move stays off until a folder is chosen", () => {
    render(<MoveToFolderDialog open onOpenChange={() => {}} folders={[{ id: "f1", title: "Biology" }]} sessionCount={1} onConfirm={vi.fn()} onCreateFolder={vi.fn()} />);
    expect(screen.getByText("Move 1 session to a folder.")).toBeTruthy();
    expect((screen.getByRole("button", { name: "Move" }) as HTMLButtonElement).disabled).toBe(true);
  });
});
