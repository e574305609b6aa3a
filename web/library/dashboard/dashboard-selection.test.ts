import { describe, expect, it } from "vitest";
import { checkItem, EMPTY_SELECTION, isKindDisabled, keepListed, renameTarget, selectAllOf, selectedCount, type SelectionSets } from "./dashboard-selection.ts";

const sets = (sessions: string[], folders: string[] = [], shared: string[] = []): SelectionSets => ({ sessions: new Set(sessions), folders: new Set(folders), shared: new Set(shared) });
const plain = (value: SelectionSets) => ({ sessions: [...value.sessions], folders: [...value.folders], shared: [...value.shared] });

describe("dashboard selection", () => {
  it("checking one kind empties the other two, and unchecking keeps them", () => {
    const twoFolders = sets([], ["f1", "f2"]);
    const withSession = checkItem(twoFolders, "sessions", "s1", true);
    expect(plain(withSession)).toEqual({ sessions: ["s1"], folders: [], shared: [] });
    expect(isKindDisabled(withSession, "folders")).toBe(true);
    expect(isKindDisabled(withSession, "shared")).toBe(true);
    expect(isKindDisabled(withSession, "sessions")).toBe(false);
    expect(plain(checkItem(sets(["s1", "s2"]), "sessions", "s1", false))).toEqual({ sessions: ["s2"], folders: [], shared: [] });
    expect(plain(checkItem(sets(["s1"]), "shared", "x", true))).toEqual({ sessions: [], folders: [], shared: ["x"] });
  });

  it("select-all takes the section's list and empties the others; off empties the section", () => {
    expect(plain(selectAllOf(sets(["s1"]), "folders", ["f1", "f2"], true))).toEqual({ sessions: [], folders: ["f1", "f2"], shared: [] });
    expect(plain(selectAllOf(sets([], ["f1"]), "folders", ["f1"], false))).toEqual({ sessions: [], folders: [], shared: [] });
  });

  it.each([
    ["one session", sets(["s1"]), { kind: "sessions", id: "s1" }],
    ["one own folder", sets([], ["f1"]), { kind: "folders", id: "f1" }],
    ["one shared folder", sets([], [], ["x"]), { kind: "shared", id: "x" }],
    ["two sessions", sets(["s1", "s2"]), null],
    ["nothing", EMPTY_SELECTION, null],
  ])("renames with %s selected", (_name, value, target) => {
    expect(renameTarget(value)).toEqual(target);
  });

  it("counts all kinds together and forgets ids no longer listed", () => {
    expect(selectedCount(sets(["a", "b"], ["c"]))).toBe(3);
    const listed = { sessions: new Set(["a"]), folders: new Set<string>(), shared: new Set<string>() };
    expect(plain(keepListed(sets(["a", "b"]), listed))).toEqual({ sessions: ["a"], folders: [], shared: [] });
    const same = sets(["a"]);
    expect(keepListed(same, listed)).toBe(same);
  });
});
