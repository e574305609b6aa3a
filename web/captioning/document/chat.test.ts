import { act, renderHook } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import * as Y from "yjs";
import {
  chatChannel,
  chatRegistry,
  guestRegistry,
  headingUnreadLabel,
  lastChatMessage,
  readAllMessages,
  readChatRegistry,
  readGuestRegistry,
  readMessages,
  rowUnreadLabel,
  sendChatMessage,
  unreadCounts,
} from "./chat.ts";
import { useAllChatMessages } from "./chat-hooks.ts";
import { defaultGuestName, GUEST_NAME_KEY, GUEST_UUID_KEY, useGuestIdentity } from "./guest-identity.ts";

const good = { id: "m1", senderRole: "guest", senderName: "Ada", text: "Hello", timestamp: 10 };

describe("chat read from a shared document", () => {
  it("skips malformed messages and clamps long texts and names", () => {
    const doc = new Y.Doc();
    chatChannel(doc, "g1").push([
      good,
      { ...good, id: undefined },
      { ...good, senderName: 42 },
      { ...good, timestamp: "10" },
      { ...good, timestamp: Number.POSITIVE_INFINITY },
      { ...good, senderRole: "admin" },
      { ...good, text: "   " },
      "just text",
      null,
      { ...good, id: "m2", text: "x".repeat(10_000), senderName: "N".repeat(100) },
    ]);
    const messages = readMessages(chatChannel(doc, "g1"));
    expect(messages.map((message) => message.id)).toEqual(["m1", "m2"]);
    expect(messages[1]!.text).toHaveLength(500);
    expect(messages[1]!.senderName).toHaveLength(30);
    expect(lastChatMessage(doc, "g1")?.id).toBe("m2");
    expect(lastChatMessage(doc, "nobody")).toBeUndefined();
  });

  it("lists registries by time, skipping entries without a finite time or a text name", () => {
    const doc = new Y.Doc();
    guestRegistry(doc).set("late", { name: "Late", joinedAt: 30 });
    guestRegistry(doc).set("early", { name: "Early", joinedAt: 10 });
    guestRegistry(doc).set("bad-time", { name: "Bad", joinedAt: "20" });
    guestRegistry(doc).set("bad-name", { name: 7, joinedAt: 20 });
    guestRegistry(doc).set("no-fields", {});
    expect(readGuestRegistry(doc).map((entry) => entry.uuid)).toEqual(["early", "late"]);
    chatRegistry(doc).set("b", { name: "B", firstMessageAt: 2 });
    chatRegistry(doc).set("a", { name: "A", firstMessageAt: 1 });
    chatRegistry(doc).set("nan", { name: "N", firstMessageAt: Number.NaN });
    expect(readChatRegistry(doc)).toEqual([
      { uuid: "a", name: "A", firstMessageAt: 1 },
      { uuid: "b", name: "B", firstMessageAt: 2 },
    ]);
  });
});

describe("sending", () => {
  it("trims, sends nothing blank, and registers a guest once at the first message", () => {
    const doc = new Y.Doc();
    expect(sendChatMessage(doc, "g1", { role: "guest", name: "Ada" }, "   ", 5)).toBeNull();
    expect(chatRegistry(doc).size).toBe(0);
    sendChatMessage(doc, "g1", { role: "guest", name: "Ada" }, "  Hi there  ", 5);
    sendChatMessage(doc, "g1", { role: "guest", name: "Ada" }, "Again", 9);
    sendChatMessage(doc, "g1", { role: "captioner", name: "Captioner" }, "Welcome", 12);
    expect(chatRegistry(doc).toJSON()).toEqual({ g1: { name: "Ada", firstMessageAt: 5 } });
    expect(readMessages(chatChannel(doc, "g1")).map((m) => [m.senderRole, m.text])).toEqual([
      ["guest", "Hi there"],
      ["guest", "Again"],
      ["captioner", "Welcome"],
    ]);
  });

  it("a captioner reply registers nobody", () => {
    const doc = new Y.Doc();
    sendChatMessage(doc, "g1", { role: "captioner", name: "Captioner" }, "Hello?");
    expect(chatRegistry(doc).size).toBe(0);
  });
});

describe("all messages and unread counts", () => {
  it("follows channels as guests register, sorted by timestamp", () => {
    const doc = new Y.Doc();
    const { result } = renderHook(() => useAllChatMessages(doc));
    act(() => void sendChatMessage(doc, "g2", { role: "guest", name: "Bo" }, "second", 20));
    act(() => void sendChatMessage(doc, "g1", { role: "guest", name: "Ada" }, "first", 10));
    act(() => void sendChatMessage(doc, "g2", { role: "captioner", name: "Captioner" }, "third", 30));
    expect(result.current.guests).toEqual([{ uuid: "g1", name: "Ada" }, { uuid: "g2", name: "Bo" }]);
    expect(result.current.allMessages.map((m) => [m.channelUuid, m.text])).toEqual([
      ["g1", "first"],
      ["g2", "second"],
      ["g2", "third"],
    ]);
    act(() => chatRegistry(doc).delete("g1"));
    expect(result.current.allMessages.map((m) => m.text)).toEqual(["second", "third"]);
    expect(readAllMessages(doc, readChatRegistry(doc))).toHaveLength(2);
  });

  it("caps the labels: 120 unread show 99+ in the heading and 9+ on the row", () => {
    const doc = new Y.Doc();
    for (let i = 0; i < 120; i++) sendChatMessage(doc, "g1", { role: "guest", name: "Ada" }, `m${i}`, i);
    const counts = unreadCounts(doc, readChatRegistry(doc), {});
    expect(counts).toEqual({ g1: 120 });
    expect(headingUnreadLabel(counts.g1!)).toBe("99+");
    expect(rowUnreadLabel(counts.g1!)).toBe("9+");
    expect(unreadCounts(doc, readChatRegistry(doc), { g1: 200 })).toEqual({ g1: 0 });
    expect([headingUnreadLabel(99), rowUnreadLabel(9)]).toEqual(["99", "9"]);
  });
});

describe("guest identity", () => {
  afterEach(() => {
    sessionStorage.clear();
    localStorage.clear();
  });

  it("takes the default name from the uuid and keeps the uuid for the tab", () => {
    sessionStorage.setItem(GUEST_UUID_KEY, "7c2a9e4b-0000-4000-8000-000000000000");
    const { result } = renderHook(() => useGuestIdentity(new Y.Doc()));
    expect(result.current.name).toBe("Guest 7C2");
    expect(result.current.uuid).toBe("7c2a9e4b-0000-4000-8000-000000000000");
    expect(defaultGuestName("a3f0")).toBe("Guest A3F");
  });

  it("ignores a blank rename; a rename before the first message adds no chat registry entry", () => {
    const doc = new Y.Doc();
    const { result } = renderHook(() => useGuestIdentity(doc));
    const before = result.current.name;
    act(() => result.current.rename("   "));
    expect(result.current.name).toBe(before);
    act(() => result.current.rename("  Ada  "));
    expect(result.current.name).toBe("Ada");
    expect(localStorage.getItem(GUEST_NAME_KEY)).toBe("Ada");
    expect(chatRegistry(doc).size).toBe(0);
  });

  it("rewrites the registry entries that exist, not the messages already sent", () => {
    const doc = new Y.Doc();
    const { result } = renderHook(() => useGuestIdentity(doc));
    const { uuid } = result.current;
    guestRegistry(doc).set(uuid, { name: result.current.name, joinedAt: 1 });
    sendChatMessage(doc, uuid, { role: "guest", name: result.current.name }, "hi", 2);
    act(() => result.current.rename("Bea"));
    expect(guestRegistry(doc).get(uuid)).toEqual({ name: "Bea", joinedAt: 1 });
    expect(chatRegistry(doc).get(uuid)).toEqual({ name: "Bea", firstMessageAt: 2 });
    expect(lastChatMessage(doc, uuid)?.senderName).not.toBe("Bea");
  });

  it("falls back to a fresh uuid and the default name when storage refuses", () => {
    for (const storage of [sessionStorage, localStorage]) {
      vi.spyOn(storage, "getItem").mockImplementation(() => {
        throw new Error("denied");
      });
    }
    const first = renderHook(() => useGuestIdentity(new Y.Doc())).result.current;
    const second = renderHook(() => useGuestIdentity(new Y.Doc())).result.current;
    expect(first.uuid).not.toBe(second.uuid);
    expect(first.name).toBe(defaultGuestName(first.uuid));
  });
});
