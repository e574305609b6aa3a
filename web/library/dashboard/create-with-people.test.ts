import { describe, expect, it, vi } from "vitest";
import type { GrantAnswer } from "../folders/access-records.ts";
import type { FolderSummary } from "../folders/folder-records.ts";
import { createFolderWithPeople } from "./create-with-people.ts";

const folder = (remoteId: string) => ({ localId: remoteId || "local", remoteId, title: "New" }) as FolderSummary;
const picked = [{ userId: "u1" }, { userId: "u2" }];

function run({ remoteId = "f1", answer, fails = false, people = picked }: { remoteId?: string; answer?: GrantAnswer["results"]; fails?: boolean; people?: { userId: string }[] }) {
  const grant = vi.fn(async () => {
    if (fails) throw new Error("offline");
    return { results: answer ?? [] };
  });
  const createFolder = vi.fn(async () => folder(remoteId));
  return { grant, createFolder, outcome: createFolderWithPeople({ title: "New", shareable: true, picked: people, createFolder, grant }) };
}

describe("creating a folder with people", () => {
  it.each([
    ["all granted", [{ userId: "u1", result: "granted" }, { userId: "u2", result: "already_shared" }], null],
    ["not found", [{ userId: "u1", result: "not_found" }, { userId: "u2", result: "granted" }], "folder.share.errorValidation"],
    ["a server error", [{ userId: "u1", result: "error" }, { userId: "u2", result: "granted" }], "folder.share.errorServer"],
    ["both kinds", [{ userId: "u1", result: "error" }, { userId: "u2", result: "org_mismatch" }], "folder.share.errorGeneric"],
    // Nobody is left out silently: an unknown result, or none at all, is a failure too.
    ["an unknown result", [{ userId: "u1", result: "unknown" }, { userId: "u2", result: "granted" }], "folder.share.errorValidation"],
    ["a person missing from the answer", [{ userId: "u1", result: "granted" }], "folder.share.errorValidation"],
  ] as const)("%s", async (_name, answer, key) => {
    const { grant, outcome } = run({ answer: [...answer] });
    expect(await outcome).toBe(key);
    expect(grant).toHaveBeenCalledWith("f1", [{ userId: "u1" }, { userId: "u2" }]);
  });

  it("a failed grant request, or a folder without a server id, warns that access was not granted", async () => {
    expect(await run({ fails: true }).outcome).toBe("toast.folderShareFailed");
    const noId = run({ remoteId: "" });
    expect(await noId.outcome).toBe("toast.folderShareFailed");
    expect(noId.grant).not.toHaveBeenCalled();
  });

  it("without people only the folder is created; a failed creation reaches the dialog", async () => {
    const { grant, createFolder, outcome } = run({ people: [] });
    expect(await outcome).toBeNull();
    expect(createFolder).toHaveBeenCalledWith("New", true);
    expect(grant).not.toHaveBeenCalled();
    await expect(createFolderWithPeople({ title: "X", shareable: false, picked: [], createFolder: async () => Promise.reject(new Error("no")), grant })).rejects.toThrow("no");
  });
});
