import { beforeEach, describe, expect, it, vi } from "vitest";
import { clearUserData } from "../../app/wipe/clear-user-data.ts";
import type { FolderSummary } from "./folder-records.ts";
import { useFolderStore } from "./folder-store.ts";
import { createFolder, listFoldersWithCounts } from "./folders-api.ts";

vi.mock("../../app/core/logger.ts", () => import("../../app/services/testing/captured-log.ts"));
vi.mock("./folders-api.ts", () => ({ listFoldersWithCounts: vi.fn(), createFolder: vi.fn(), unarchiveFolder: vi.fn() }));

const folder = (id: string, sessionCount: number): FolderSummary =>
  ({ localId: id, remoteId: id, title: id, remoteArchivedAt: null, remoteIsShared: false, myAccessRole: "owner", sessionCount }) as FolderSummary;

beforeEach(() => {
  vi.mocked(listFoldersWithCounts).mockReset();
  useFolderStore.getState().reset();
});

describe("FolderStore", () => {
  it("syncs folders with counts and puts a created folder first with a count of 0", async () => {
    vi.mocked(listFoldersWithCounts).mockResolvedValue([folder("f1", 3)]);
    await useFolderStore.getState().sync();
    vi.mocked(createFolder).mockResolvedValue(folder("f2", 0));
    await useFolderStore.getState().createFolder("New");
    const [title, localFolderId, isShared] = vi.mocked(createFolder).mock.calls[0]!;
    expect([title, isShared]).toEqual(["New", false]);
    expect(localFolderId).toMatch(/^[0-9a-f-]{36}$/);
    expect(useFolderStore.getState()).toMatchObject({ syncState: "done", sessionCounts: { f1: 3, f2: 0 } });
    expect(useFolderStore.getState().folders.map((item) => item.localId)).toEqual(["f2", "f1"]);
  });

  it("drops a sync that a wipe overtook, and names a failure", async () => {
    let answer!: (folders: FolderSummary[]) => void;
    vi.mocked(listFoldersWithCounts).mockReturnValue(new Promise((resolve) => (answer = resolve)));
    const running = useFolderStore.getState().sync();
    clearUserData();
    answer([folder("old", 1)]);
    await running;
    expect(useFolderStore.getState()).toMatchObject({ folders: [], syncState: "idle" });
    vi.mocked(listFoldersWithCounts).mockRejectedValue(new Error(""));
    await useFolderStore.getState().sync();
    expect(useFolderStore.getState()).toMatchObject({ syncState: "error", error: "Failed to sync folders" });
  });
});
