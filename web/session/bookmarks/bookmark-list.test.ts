// The bookmark list against the fake service: request bodies and encoded ids, temporary ids,
// sorting, and rollbacks that undo only the failed change.
import { toast } from "sonner";
import { afterAll, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { capturedLogs, messagesAt } from "../../app/services/testing/captured-log.ts";
import { bookmarksData } from "../../../testing/fake-service/features/bookmarks.ts";
import { signInAs, startWorkspaceService, type FakeService } from "../testing/workspace-service.ts";
import type { Bookmark } from "../data/bookmark.ts";
import { listBookmarks } from "../data/bookmark.ts";
import { BookmarkList } from "./bookmark-list.ts";
import { postBookmarkBatch } from "./bookmark-requests.ts";

vi.mock("../../app/core/logger.ts", () => import("../../app/services/testing/captured-log.ts"));
vi.setConfig({ testTimeout: 30_000, hookTimeout: 30_000 });
vi.mock("sonner", () => ({ toast: { error: vi.fn(), success: vi.fn() } }));

const UPLOAD = "upload-1";
let service: FakeService;
beforeAll(async () => {
  service = await startWorkspaceService();
});
afterAll(() => service.stop());
beforeEach(async () => {
  service.reset();
  capturedLogs.length = 0;
  vi.mocked(toast.error).mockClear();
  await signInAs(service, "user-student");
});

/** Resolves once the list has no temporary item and no request is on its way. */
async function settled(list: BookmarkList): Promise<Bookmark[]> {
  await vi.waitFor(() => expect(list.getItems().some((item) => item.id.startsWith("temp-"))).toBe(false));
  await new Promise((resolve) => setTimeout(resolve, 50));
  return list.getItems();
}

const loaded = async () => {
  const list = new BookmarkList({ uploadId: UPLOAD });
  list.replace(await listBookmarks(UPLOAD));
  return list;
};
const bodies = () => service.requests().filter((request) => request.method !== "GET").map((request) => [request.method, request.path, request.body]);

describe("requests", () => {
  it("send the bodies of the API table, percent-encode ids and map `color`", async () => {
    const list = await loaded();
    list.create(60_000, 12);
    const [created] = (await settled(list)).filter((item) => item.timestamp === 60_000);
    await list.recolour(created!.id, "green");
    await list.remove(created!.id);
    expect(bodies()).toEqual([
      ["POST", "/self/uploads/upload-1/bookmarks", { timestamp: 60_000, wordIndex: 12 }],
      ["PUT", `/self/uploads/upload-1/bookmarks/${created!.id}`, { color: "green" }],
      ["DELETE", `/self/uploads/upload-1/bookmarks/${created!.id}`, null],
    ]);
    expect(created).not.toHaveProperty("uploadId");

    bookmarksData(service.state).byUpload.get(UPLOAD)!.push({ id: "a/b", uploadId: UPLOAD, timestamp: 1, color: "red", updatedAt: "2025-01-01T00:00:00.000Z" });
    const slashed = await loaded();
    await slashed.remove("a/b");
    expect(service.requests().at(-1)!.url).toContain("/self/uploads/upload-1/bookmarks/a%2Fb");
    expect(bookmarksData(service.state).byUpload.get(UPLOAD)!.some((item) => item.id === "a/b")).toBe(false);
  });

  it("a server colour outside the six shows blue and warns once per mapping", async () => {
    bookmarksData(service.state).byUpload.set(UPLOAD, [{ id: "m", uploadId: UPLOAD, timestamp: 1, color: "magenta", updatedAt: "2025-01-01T00:00:00.000Z" }]);
    const [item] = await listBookmarks(UPLOAD);
    expect(item!.colour).toBe("blue");
    expect(messagesAt("warn")).toEqual(['Unexpected bookmark colour "magenta" from server — falling back to blue']);
  });

  it("a batch creates one blue bookmark per timestamp; the service refuses more than 500", async () => {
    await postBookmarkBatch(UPLOAD, [1_000, 2_000]);
    const listed = await listBookmarks(UPLOAD);
    expect(listed.filter((item) => item.timestamp <= 2_000).map((item) => [item.timestamp, item.colour, item.wordIndex])).toEqual([[1_000, "blue", null], [2_000, "blue", null]]);
    await expect(postBookmarkBatch(UPLOAD, Array.from({ length: 501 }, (_, index) => index))).rejects.toMatchObject({ status: 400 });
  });
});

describe("the optimistic list", () => {
  it("lists a later bookmark at 00:30 before one at 01:00, and two creations in one millisecond get distinct temporary ids", async () => {
    const list = new BookmarkList({ uploadId: UPLOAD, now: () => 1_700_000_000_000 });
    list.create(60_000, 1);
    list.create(30_000, 0);
    const ids = list.getItems().map((item) => item.id);
    expect(ids).toEqual(["temp-1700000000000-2", "temp-1700000000000-1"]);
    expect((await settled(list)).map((item) => item.timestamp)).toEqual([30_000, 60_000]);
  });

  it("a failed create removes only its own item and says so", async () => {
    const list = await loaded();
    service.addFault({ method: "POST", path: "/self/uploads/upload-1/bookmarks", status: 500, times: 1, delayMs: 100 });
    list.create(50_000, 3);
    list.create(70_000, 4);
    const items = await settled(list);
    expect(items.map((item) => item.timestamp)).toEqual([4_000, 12_500, 70_000]);
    expect(messagesAt("warn")).toEqual(["Failed to create bookmark"]);
    expect(toast.error).toHaveBeenCalledWith("Something went wrong");
  });

  it("a failed delete puts back only the deleted item, in time order, beside one created meanwhile", async () => {
    const list = await loaded();
    service.addFault({ method: "DELETE", pathPrefix: "/self/uploads/upload-1/bookmarks/", status: 500, times: 1, delayMs: 200 });
    const deleting = list.remove("bookmark-2");
    list.create(8_000, 2);
    await deleting;
    const items = await settled(list);
    expect(items.map((item) => item.timestamp)).toEqual([4_000, 8_000, 12_500]);
    expect(items.find((item) => item.timestamp === 12_500)).toMatchObject({ id: "bookmark-2", colour: "green" });
    expect(messagesAt("warn")).toEqual(["Failed to delete bookmark"]);
  });

  it("a failed recolour restores the old colour only while the item still has the new one", async () => {
    const list = await loaded();
    service.addFault({ method: "PUT", pathPrefix: "/self/uploads/upload-1/bookmarks/", status: 500, times: 2, delayMs: 150 });
    const first = list.recolour("bookmark-1", "purple");
    await first;
    expect(list.getItems().find((item) => item.id === "bookmark-1")!.colour).toBe("red");

    const second = list.recolour("bookmark-2", "yellow");
    // Changed again before the failure arrives: the later colour stays.
    const third = list.recolour("bookmark-2", "orange");
    await Promise.all([second, third]);
    expect(list.getItems().find((item) => item.id === "bookmark-2")!.colour).toBe("orange");
    expect(messagesAt("warn")).toEqual(["Failed to update bookmark colour", "Failed to update bookmark colour"]);
  });

  it("a delete or recolour of an item still being created waits for its server id", async () => {
    const list = await loaded();
    service.addFault({ method: "POST", path: "/self/uploads/upload-1/bookmarks", delayMs: 200, times: 2 });
    list.create(20_000, 5);
    const tempA = list.getItems().find((item) => item.timestamp === 20_000)!.id;
    const recolouring = list.recolour(tempA, "red");
    list.create(25_000, 6);
    const tempB = list.getItems().find((item) => item.timestamp === 25_000)!.id;
    const removing = list.remove(tempB);
    await Promise.all([recolouring, removing]);
    const items = await settled(list);
    expect(items.map((item) => [item.timestamp, item.colour])).toEqual([[4_000, "red"], [12_500, "green"], [20_000, "red"]]);
    const paths = service.requests().filter((request) => request.method !== "GET").map((request) => request.path);
    expect(paths.every((path) => !path.includes("temp-"))).toBe(true);
    const stored = bookmarksData(service.state).byUpload.get(UPLOAD)!;
    expect(stored.map((item) => [item.timestamp, item.color])).toEqual([[4_000, "red"], [12_500, "green"], [20_000, "red"]]);
  });

  it("does nothing without a media upload", async () => {
    const list = new BookmarkList({ uploadId: null });
    list.create(1_000, 0);
    expect(list.getItems()).toEqual([]);
    expect(bodies()).toEqual([]);
  });
});
