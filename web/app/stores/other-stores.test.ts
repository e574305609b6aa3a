import { beforeEach, describe, expect, it, vi } from "vitest";
import type { FolderSummary } from "../../library/folders/folder-records.ts";
import { createFolder, listFoldersWithCounts } from "../../library/folders/folders-api.ts";
import { listNoteTakerSessions } from "../sessions/note-taker-api.ts";
import { clearUserData } from "../wipe/clear-user-data.ts";
import { useFolderStore } from "./folder-store.ts";
import { useNoteTakerStore } from "./note-taker-store.ts";
import { useOnboardingStore } from "./onboarding-store.ts";

vi.mock("../core/logger.ts", () => import("../services/testing/captured-log.ts"));
vi.mock("../../library/folders/folders-api.ts", () => ({ listFoldersWithCounts: vi.fn(), createFolder: vi.fn(), unarchiveFolder: vi.fn() }));
vi.mock("../sessions/note-taker-api.ts", () => ({ listNoteTakerSessions: vi.fn() }));

const folder = (id: string, sessionCount: number): FolderSummary =>
  ({ localId: id, remoteId: id, title: id, remoteArchivedAt: null, remoteIsShared: false, myAccessRole: "owner", sessionCount }) as FolderSummary;

beforeEach(() => {
  vi.mocked(listFoldersWithCounts).mockReset();
  vi.mocked(listNoteTakerSessions).mockReset();
  useFolderStore.getState().reset();
  useNoteTakerStore.getState().reset();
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

describe("NoteTakerStore", () => {
  it("stays true after a later empty list until the wipe, and a failure only clears loading", async () => {
    const read = vi.mocked(listNoteTakerSessions);
    read.mockResolvedValueOnce([{ id: "s1" } as never]).mockResolvedValueOnce([]);
    await useNoteTakerStore.getState().refresh();
    await useNoteTakerStore.getState().refresh();
    expect(useNoteTakerStore.getState()).toMatchObject({ hasAssignedSessions: true, loading: false });
    clearUserData();
    expect(useNoteTakerStore.getState().hasAssignedSessions).toBeNull();
    read.mockRejectedValueOnce(new Error("down"));
    await useNoteTakerStore.getState().refresh();
    expect(useNoteTakerStore.getState()).toMatchObject({ hasAssignedSessions: null, loading: false });
  });
});

describe("OnboardingStore", () => {
  it("reset restarts the tour while clear stops it; clean-ups run once even when one fails", () => {
    const tour = () => useOnboardingStore.getState();
    const cleanup = vi.fn();
    tour().registerCleanup(() => {
      throw new Error("broken");
    });
    tour().registerCleanup(cleanup);
    tour().finish();
    expect(tour()).toMatchObject({ running: false, completed: true });
    expect(JSON.parse(localStorage.getItem("vt-onboarding")!)).toEqual({ state: { completed: true }, version: 0 });
    tour().reset();
    expect(tour()).toMatchObject({ running: true, completed: false, stepIndex: 0 });
    tour().back();
    expect(tour().stepIndex).toBe(0);
    tour().clear();
    expect(tour()).toMatchObject({ running: false, completed: false });
    expect(cleanup).toHaveBeenCalledTimes(1);
  });
});
