// The guest chat beside the captions: a guest's own channel with the captioner, or the
// captioner's list of guest channels with one channel open at a time.
import { ArrowLeftIcon, PencilIcon, SendIcon, XIcon } from "lucide-react";
import { useEffect, useRef, useState } from "react";
import { useTranslation } from "react-i18next";
import type * as Y from "yjs";
import { Button, cn, Input } from "../../app/ui/index.ts";
import { MAX_MESSAGE_LENGTH, MAX_NAME_LENGTH, rowUnreadLabel, useAllChatMessages, useChatMessages, type ChatMessage } from "../document/index.ts";

/** Messages that arrived since the panel was last opened or closed; none while it is open. */
export function useUnreadSince(total: number, open: boolean): number {
  const seen = useRef(total);
  const wasOpen = useRef(open);
  if (wasOpen.current !== open) {
    seen.current = total;
    wasOpen.current = open;
  }
  if (open) seen.current = total;
  return open ? 0 : Math.max(0, total - seen.current);
}

function MessageList({ messages, ownRole, emptyText }: { messages: readonly ChatMessage[]; ownRole: "guest" | "captioner"; emptyText: string }) {
  const { t } = useTranslation();
  const end = useRef<HTMLLIElement | null>(null);
  useEffect(() => {
    end.current?.scrollIntoView?.({ block: "end" });
  }, [messages.length]);
  if (messages.length === 0) return <p className="p-3 text-sm text-muted-foreground">{emptyText}</p>;
  return (
    <ul className="flex min-h-0 flex-1 flex-col gap-2 overflow-y-auto p-3" aria-live="polite">
      {messages.map((message) => {
        const own = message.senderRole === ownRole;
        return (
          <li key={message.id} className={cn("max-w-[85%] rounded-md px-3 py-2 text-sm", own ? "self-end bg-primary text-primary-foreground" : "self-start bg-muted")}>
            <span className="block text-xs opacity-75">{own ? t("captioner.chat.you") : message.senderName}</span>
            <span className="whitespace-pre-wrap break-words">{message.text}</span>
          </li>
        );
      })}
      <li ref={end} aria-hidden />
    </ul>
  );
}

function MessageInput({ onSend, ended }: { onSend: (text: string) => void; ended: boolean }) {
  const { t } = useTranslation();
  const [draft, setDraft] = useState("");
  if (ended) return <p className="border-t border-border p-3 text-center text-sm text-muted-foreground">{t("captioner.sessionEnded")}</p>;
  const send = () => {
    if (draft.trim() === "") return;
    onSend(draft);
    setDraft("");
  };
  return (
    <form
      className="flex items-end gap-2 border-t border-border p-2"
      onSubmit={(event) => {
        event.preventDefault();
        send();
      }}
    >
      <textarea
        aria-label={t("captioner.chat.typePlaceholder")}
        placeholder={t("captioner.chat.typePlaceholder")}
        maxLength={MAX_MESSAGE_LENGTH}
        rows={2}
        value={draft}
        className="min-h-9 flex-1 resize-none rounded-md border border-input bg-transparent px-2 py-1 text-sm outline-none focus-visible:ring-2 focus-visible:ring-ring"
        onChange={(event) => setDraft(event.target.value)}
        onKeyDown={(event) => {
          if (event.key === "Enter" && !event.shiftKey && !event.nativeEvent.isComposing) {
            event.preventDefault();
            send();
          }
        }}
      />
      <Button type="submit" size="icon" aria-label={t("captioner.chat.sendMessage")}>
        <SendIcon />
      </Button>
    </form>
  );
}

function PanelFrame({ title, onClose, children, heading }: { title: string; onClose: () => void; children: React.ReactNode; heading?: React.ReactNode }) {
  const { t } = useTranslation();
  return (
    <aside aria-label={title} className="flex h-full w-full flex-col border-l border-border bg-background sm:w-80" data-slot="chat-panel">
      <div className="flex items-center gap-2 border-b border-border p-2">
        <div className="min-w-0 flex-1 font-medium">{heading ?? title}</div>
        <Button type="button" variant="ghost" size="icon" aria-label={t("captioner.closeChat")} onClick={onClose}>
          <XIcon />
        </Button>
      </div>
      {children}
    </aside>
  );
}

function NameField({ name, onRename }: { name: string; onRename: (name: string) => void }) {
  const { t } = useTranslation();
  const [editing, setEditing] = useState(false);
  const [draft, setDraft] = useState(name);
  const cancelled = useRef(false);
  if (!editing)
    return (
      <button type="button" className="inline-flex max-w-full items-center gap-1 truncate rounded-sm" aria-label={t("captioner.chat.renameSelf")} onClick={() => {
        setDraft(name);
        cancelled.current = false;
        setEditing(true);
      }}>
        <span className="truncate">{name}</span>
        <PencilIcon aria-hidden className="size-3.5 opacity-60" />
      </button>
    );
  const confirm = () => {
    if (!cancelled.current) onRename(draft);
    setEditing(false);
  };
  return (
    <Input
      autoFocus
      aria-label={t("captioner.chat.renameSelf")}
      maxLength={MAX_NAME_LENGTH}
      value={draft}
      className="h-8"
      onChange={(event) => setDraft(event.target.value)}
      onBlur={confirm}
      onKeyDown={(event) => {
        if (event.key === "Enter") {
          event.preventDefault();
          confirm();
        } else if (event.key === "Escape") {
          event.preventDefault();
          event.stopPropagation();
          cancelled.current = true;
          setEditing(false);
        }
      }}
    />
  );
}

export function GuestChatPanel({ doc, uuid, name, onRename, ended, onClose }: { doc: Y.Doc; uuid: string; name: string; onRename: (name: string) => void; ended: boolean; onClose: () => void }) {
  const { t } = useTranslation();
  const { messages, sendMessage } = useChatMessages(doc, uuid, "guest", name);
  return (
    <PanelFrame title={t("guestCaption.chatWithCaptioner")} onClose={onClose} heading={<NameField name={name} onRename={onRename} />}>
      <MessageList messages={messages} ownRole="guest" emptyText={t("captioner.chat.noMessagesGuest")} />
      <MessageInput onSend={sendMessage} ended={ended} />
    </PanelFrame>
  );
}

function CaptionerChannel({ doc, uuid, ended }: { doc: Y.Doc; uuid: string; ended: boolean }) {
  const { t } = useTranslation();
  const { messages, sendMessage } = useChatMessages(doc, uuid, "captioner", t("captioner.chat.captionerName"));
  return (
    <>
      <MessageList messages={messages} ownRole="captioner" emptyText={t("captioner.chat.noMessagesForGuest")} />
      <MessageInput onSend={sendMessage} ended={ended} />
    </>
  );
}

export function CaptionerChatPanel({ doc, ended, onClose }: { doc: Y.Doc; ended: boolean; onClose: () => void }) {
  const { t } = useTranslation();
  const { guests, allMessages } = useAllChatMessages(doc);
  const [openUuid, setOpenUuid] = useState<string | null>(null);
  // What each channel held when the captioner last looked at it.
  const [seen, setSeen] = useState<Record<string, number>>({});
  const countOf = (uuid: string) => allMessages.filter((message) => message.channelUuid === uuid).length;
  const open = openUuid ? guests.find((guest) => guest.uuid === openUuid) : undefined;
  useEffect(() => {
    if (openUuid) setSeen((current) => ({ ...current, [openUuid]: countOf(openUuid) }));
  }, [openUuid, allMessages.length]);

  if (open)
    return (
      <PanelFrame
        title={t("captioner.chatWithGuests")}
        onClose={onClose}
        heading={
          <span className="flex items-center gap-1">
            <Button type="button" variant="ghost" size="icon" aria-label={t("captioner.chat.backToList")} onClick={() => setOpenUuid(null)}>
              <ArrowLeftIcon />
            </Button>
            <span className="truncate">{open.name}</span>
          </span>
        }
      >
        <CaptionerChannel doc={doc} uuid={open.uuid} ended={ended} />
      </PanelFrame>
    );

  return (
    <PanelFrame title={t("captioner.chatWithGuests")} onClose={onClose} heading={t("captioner.chat.guestChats")}>
      {guests.length === 0 ? (
        <p className="p-3 text-sm text-muted-foreground">{t("captioner.chat.noMessages")}</p>
      ) : (
        <ul className="flex flex-col overflow-y-auto">
          {guests.map((guest) => {
            const last = [...allMessages].reverse().find((message) => message.channelUuid === guest.uuid);
            const unread = Math.max(0, countOf(guest.uuid) - (seen[guest.uuid] ?? 0));
            return (
              <li key={guest.uuid}>
                <button type="button" className="flex w-full items-center gap-2 border-b border-border p-3 text-left hover:bg-muted" onClick={() => setOpenUuid(guest.uuid)}>
                  <span className="min-w-0 flex-1">
                    <span className="block truncate font-medium">{guest.name}</span>
                    {last && (
                      <span className="block truncate text-xs text-muted-foreground">
                        {last.senderRole === "captioner" ? t("captioner.chat.youPrefix") : ""}
                        {last.text}
                      </span>
                    )}
                  </span>
                  {unread > 0 && <span className="rounded-full bg-primary px-2 text-xs text-primary-foreground">{rowUnreadLabel(unread)}</span>}
                </button>
              </li>
            );
          })}
        </ul>
      )}
    </PanelFrame>
  );
}
