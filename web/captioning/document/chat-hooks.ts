// The chat and registries of a caption document as React state, kept current by observing it.
import { useCallback, useEffect, useState } from "react";
import type * as Y from "yjs";
import {
  chatChannel,
  chatRegistry,
  guestRegistry,
  readAllMessages,
  readChatRegistry,
  readGuestRegistry,
  readMessages,
  sendChatMessage,
  type ChannelMessage,
  type ChatMessage,
  type ChatRegistryEntry,
  type GuestEntry,
  type SenderRole,
} from "./chat.ts";

/** A value read from shared types, read again whenever one of them changes. */
function useObserved<T>(read: () => T, types: () => readonly (Y.Array<unknown> | Y.Map<unknown>)[], deps: readonly unknown[]): T {
  const [value, setValue] = useState(read);
  useEffect(() => {
    const observed = types();
    const update = () => setValue(read());
    for (const type of observed) type.observe(update);
    update();
    return () => {
      for (const type of observed) type.unobserve(update);
    };
  }, deps);
  return value;
}

/** The messages of the channel "chat:<guestUuid>" and a sender into it. */
export function useChatMessages(doc: Y.Doc, guestUuid: string, role: SenderRole, name: string): { messages: ChatMessage[]; sendMessage: (text: string) => void } {
  const messages = useObserved(() => readMessages(chatChannel(doc, guestUuid)), () => [chatChannel(doc, guestUuid)], [doc, guestUuid]);
  const sendMessage = useCallback((text: string) => void sendChatMessage(doc, guestUuid, { role, name }, text), [doc, guestUuid, role, name]);
  return { messages, sendMessage };
}

export const useGuestRegistry = (doc: Y.Doc): GuestEntry[] => useObserved(() => readGuestRegistry(doc), () => [guestRegistry(doc)], [doc]);
export const useChatRegistry = (doc: Y.Doc): ChatRegistryEntry[] => useObserved(() => readChatRegistry(doc), () => [chatRegistry(doc)], [doc]);

/** Every registered guest and all their messages; channel observers follow the registry. */
export function useAllChatMessages(doc: Y.Doc): { guests: { uuid: string; name: string }[]; allMessages: ChannelMessage[] } {
  const guests = useChatRegistry(doc);
  const key = guests.map((guest) => guest.uuid).join("\n");
  const allMessages = useObserved(
    () => readAllMessages(doc, guests),
    () => guests.map((guest) => chatChannel(doc, guest.uuid)),
    [doc, key, guests],
  );
  return { guests: guests.map(({ uuid, name }) => ({ uuid, name })), allMessages };
}

/** The guest's entry in "guestRegistry" while the page is open; gone when it unloads or leaves. */
export function useGuestRegistration(doc: Y.Doc, uuid: string, name: string): void {
  useEffect(() => {
    guestRegistry(doc).set(uuid, { name, joinedAt: Date.now() });
    const leave = () => guestRegistry(doc).delete(uuid);
    window.addEventListener("beforeunload", leave);
    return () => {
      window.removeEventListener("beforeunload", leave);
      leave();
    };
    // A rename rewrites the entry itself (renameGuestEntries); it is not a new arrival.
  }, [doc, uuid]);
}
