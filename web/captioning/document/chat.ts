// The guest chat in the caption document: one array "chat:<guest uuid>" per guest, the
// "guestRegistry" of guests present and the "chatRegistry" of guests who wrote. Every peer can
// write these, so everything read is checked: a bad entry is skipped, texts and names are
// clamped, and only finite timestamps are sorted.
import { z } from "zod";
import type * as Y from "yjs";

export const MAX_MESSAGE_LENGTH = 500;
export const MAX_NAME_LENGTH = 30;
export const GUEST_REGISTRY = "guestRegistry";
export const CHAT_REGISTRY = "chatRegistry";
const CHANNEL_PREFIX = "chat:";

export type SenderRole = "guest" | "captioner";

export interface ChatMessage {
  id: string;
  senderRole: SenderRole;
  senderName: string;
  text: string;
  timestamp: number;
}

export interface GuestEntry {
  uuid: string;
  name: string;
  joinedAt: number;
}

export interface ChatRegistryEntry {
  uuid: string;
  name: string;
  firstMessageAt: number;
}

/** The first `max` characters (whole code points). */
export function clampText(text: string, max: number): string {
  if (text.length <= max) return text;
  return Array.from(text).slice(0, max).join("");
}

const time = z.number().finite();
const name = z.string().transform((value) => clampText(value, MAX_NAME_LENGTH));

const messageSchema = z.object({
  id: z.string(),
  senderRole: z.enum(["guest", "captioner"]),
  senderName: name,
  text: z
    .string()
    .transform((value) => clampText(value, MAX_MESSAGE_LENGTH))
    .refine((value) => value.trim() !== ""),
  timestamp: time,
});
const guestSchema = z.object({ name, joinedAt: time });
const chatEntrySchema = z.object({ name, firstMessageAt: time });

export const channelName = (guestUuid: string) => `${CHANNEL_PREFIX}${guestUuid}`;
export const chatChannel = (doc: Y.Doc, guestUuid: string): Y.Array<unknown> => doc.getArray(channelName(guestUuid));
export const guestRegistry = (doc: Y.Doc): Y.Map<unknown> => doc.getMap(GUEST_REGISTRY);
export const chatRegistry = (doc: Y.Doc): Y.Map<unknown> => doc.getMap(CHAT_REGISTRY);

/** The channel's valid messages, oldest first. */
export function readMessages(channel: Y.Array<unknown>): ChatMessage[] {
  const messages: ChatMessage[] = [];
  for (const item of channel.toArray()) {
    const parsed = messageSchema.safeParse(item);
    if (parsed.success) messages.push(parsed.data);
  }
  return messages;
}

export function lastChatMessage(doc: Y.Doc, guestUuid: string): ChatMessage | undefined {
  return readMessages(chatChannel(doc, guestUuid)).at(-1);
}

function readEntries<T extends { uuid: string }>(map: Y.Map<unknown>, schema: z.ZodType<Omit<T, "uuid">>, order: (entry: T) => number): T[] {
  const entries: T[] = [];
  for (const [uuid, value] of map.entries()) {
    const parsed = schema.safeParse(value);
    if (parsed.success) entries.push({ uuid, ...parsed.data } as T);
  }
  return entries.sort((a, b) => order(a) - order(b) || (a.uuid < b.uuid ? -1 : 1));
}

export const readGuestRegistry = (doc: Y.Doc): GuestEntry[] => readEntries<GuestEntry>(guestRegistry(doc), guestSchema, (entry) => entry.joinedAt);
export const readChatRegistry = (doc: Y.Doc): ChatRegistryEntry[] =>
  readEntries<ChatRegistryEntry>(chatRegistry(doc), chatEntrySchema, (entry) => entry.firstMessageAt);

export interface Sender {
  role: SenderRole;
  name: string;
}

/** Pushes one message; a text that is blank once trimmed sends nothing. */
export function sendChatMessage(doc: Y.Doc, guestUuid: string, sender: Sender, text: string, now = Date.now()): ChatMessage | null {
  const trimmed = clampText(text.trim(), MAX_MESSAGE_LENGTH);
  if (trimmed === "") return null;
  const message: ChatMessage = {
    id: crypto.randomUUID(),
    senderRole: sender.role,
    senderName: clampText(sender.name, MAX_NAME_LENGTH),
    text: trimmed,
    timestamp: now,
  };
  doc.transact(() => {
    if (sender.role === "guest" && !chatRegistry(doc).has(guestUuid)) {
      chatRegistry(doc).set(guestUuid, { name: message.senderName, firstMessageAt: now });
    }
    chatChannel(doc, guestUuid).push([message]);
  });
  return message;
}

/** A message is the viewer's own when both its role and its name are the viewer's. */
export const isOwnMessage = (message: ChatMessage, viewer: Sender) => message.senderRole === viewer.role && message.senderName === viewer.name;

export interface ChannelMessage extends ChatMessage {
  channelUuid: string;
}

/** Every registered channel's messages, by timestamp. */
export function readAllMessages(doc: Y.Doc, guests: readonly ChatRegistryEntry[]): ChannelMessage[] {
  return guests
    .flatMap((guest) => readMessages(chatChannel(doc, guest.uuid)).map((message) => ({ ...message, channelUuid: guest.uuid })))
    .sort((a, b) => a.timestamp - b.timestamp);
}

/** Unread messages per guest: the channel's length less the length seen, never below 0. */
export function unreadCounts(doc: Y.Doc, guests: readonly ChatRegistryEntry[], seenLengths: Readonly<Record<string, number>>): Record<string, number> {
  const counts: Record<string, number> = {};
  for (const guest of guests) counts[guest.uuid] = Math.max(0, chatChannel(doc, guest.uuid).length - (seenLengths[guest.uuid] ?? 0));
  return counts;
}

/** "99+" above 99 in the list heading. */
export const headingUnreadLabel = (total: number) => (total > 99 ? "99+" : String(total));
/** "9+" above 9 on a row. */
export const rowUnreadLabel = (count: number) => (count > 9 ? "9+" : String(count));
