import { beforeEach, describe, expect, it, vi } from "vitest";
import { listNoteTakerSessions } from "../../app/sessions/note-taker-api.ts";
import { clearUserData } from "../../app/wipe/clear-user-data.ts";
import { useNoteTakerStore } from "./note-taker-store.ts";

vi.mock("../../app/core/logger.ts", () => import("../../app/services/testing/captured-log.ts"));
vi.mock("../../app/sessions/note-taker-api.ts", () => ({ listNoteTakerSessions: vi.fn() }));

beforeEach(() => {
  vi.mocked(listNoteTakerSessions).mockReset();
  useNoteTakerStore.getState().reset();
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
