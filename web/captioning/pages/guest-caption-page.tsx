// The public page a captioner shares: the live captions read-only, display choices, the
// transcript downloads and a private chat with the captioner. No sign-in and no token: the
// booking comes from the open details path, everything else from the caption document.
import { useEffect, useMemo, useRef, useState } from "react";
import { useTranslation } from "react-i18next";
import { appConfig } from "../../app/core/app-config.ts";
import { useOnboardingStore } from "../../app/stores/onboarding-store.ts";
import { getGuestNoteTakerInfo } from "../../app/sessions/note-taker-api.ts";
import type { NoteTakerInfo } from "../../app/records/note-taker.ts";
import { TooltipProvider } from "../../app/ui/index.ts";
import {
  CaptionEditor,
  isSessionEnded,
  partialLineSource,
  PRESENCE_RECHECK_MS,
  sessionMeta,
  useCaptionDocument,
  useCaptionerPresence,
  useChatMessages,
  useGuestIdentity,
  useGuestRegistration,
  useGuestRegistry,
  type CaptionEditorHandle,
} from "../document/index.ts";
import { captionStyle, detailsLine, hasScheduledEndPassed, readGuestDisplay, sizeCss, writeGuestDisplay, type CaptionDisplay } from "./caption-tables.ts";
import { CaptionSettings, ChatButton, DownloadMenu, PresentationView } from "./caption-widgets.tsx";
import { GuestChatPanel, useUnreadSince } from "./chat-panel.tsx";

/** Ended when the captioner marked it so or the booked end has passed; re-read every 6 s. */
export function useSessionEnded(doc: ReturnType<typeof useCaptionDocument>["doc"], scheduledEnd: string | null | undefined): boolean {
  const read = () => isSessionEnded(doc) || hasScheduledEndPassed(scheduledEnd, Date.now());
  const [ended, setEnded] = useState(read);
  useEffect(() => {
    const check = () => setEnded(read());
    const map = sessionMeta(doc);
    map.observe(check);
    const timer = setInterval(check, PRESENCE_RECHECK_MS);
    check();
    return () => {
      map.unobserve(check);
      clearInterval(timer);
    };
  }, [doc, scheduledEnd]);
  return ended;
}

/** "1 captioner · 2 guests viewing", or null when nobody is counted. */
export function viewersLine(t: (key: string, options?: Record<string, unknown>) => string, captionerPresent: boolean, guests: number): string | null {
  const parts = [captionerPresent ? t("guestCaption.viewerCaptioner") : null, guests > 0 ? t("guestCaption.viewerGuests", { count: guests }) : null].filter(Boolean);
  return parts.length === 0 ? null : `${parts.join(" · ")} ${t("guestCaption.viewerViewing")}`;
}

export function GuestCaptionPage({ sessionId }: { sessionId: string }) {
  const { t } = useTranslation();
  const { doc, isConnected } = useCaptionDocument(appConfig.collabServerUrl, sessionId, "guest");
  const identity = useGuestIdentity(doc);
  useGuestRegistration(doc, identity.uuid, identity.name);
  const [info, setInfo] = useState<NoteTakerInfo | null>(null);
  useEffect(() => {
    let live = true;
    void getGuestNoteTakerInfo(sessionId).then((found) => live && setInfo(found));
    return () => {
      live = false;
    };
  }, [sessionId]);

  // Read by the editor itself: a new partial line re-renders that line, not this page.
  const partialSource = partialLineSource(doc);
  const ended = useSessionEnded(doc, info?.end_time);
  const captionerPresent = useCaptionerPresence(doc);
  const guests = useGuestRegistry(doc).length;
  const [display, setDisplay] = useState<CaptionDisplay>(readGuestDisplay);
  const [chatOpen, setChatOpen] = useState(false);
  const [presenting, setPresenting] = useState(false);
  const tourRunning = useOnboardingStore((state) => state.running);
  const { messages } = useChatMessages(doc, identity.uuid, "guest", identity.name);
  const unread = useUnreadSince(messages.length, chatOpen);
  const editor = useRef<CaptionEditorHandle | null>(null);

  const title = info?.name?.trim() || t("guestCaption.liveCaption");
  useEffect(() => {
    document.title = title;
  }, [title]);

  const changeDisplay = (next: CaptionDisplay) => {
    setDisplay(next);
    writeGuestDisplay(next);
  };
  const style = captionStyle(display);
  const details = useMemo(() => detailsLine(info), [info]);
  const viewers = viewersLine(t, captionerPresent, guests);

  return (
    <TooltipProvider>
      <div className="flex h-dvh flex-col bg-background text-foreground">
        <header className="flex flex-wrap items-center gap-2 border-b border-border px-4 py-2">
          <div className="min-w-0 flex-1">
            <h1 className="truncate font-heading text-lg font-semibold">{title}</h1>
            {details && <p className="truncate text-sm text-muted-foreground" data-testid="details-line">{details}</p>}
          </div>
          <span className="text-sm text-muted-foreground" role="status">
            {isConnected ? t("guestCaption.connected") : t("guestCaption.connecting")}
          </span>
          <DownloadMenu getHtml={() => editor.current?.getHTML()} sessionId={sessionId} label={t("guestCaption.downloadTooltip")} />
          <ChatButton open={chatOpen} unread={unread} label={t("guestCaption.chatWithCaptioner")} onToggle={() => setChatOpen((open) => !open)} />
          <CaptionSettings full display={display} onChange={changeDisplay} onPresent={() => setPresenting(true)} />
        </header>
        <div className="flex min-h-0 flex-1">
          <main className="flex min-h-0 min-w-0 flex-1 flex-col">
            {!isConnected && <p className="px-4 pt-3 text-sm text-muted-foreground">{t("guestCaption.connectingToSession")}</p>}
            <div className="flex min-h-0 flex-1 flex-col" style={style} data-testid="guest-captions">
              <CaptionEditor
                doc={doc}
                editable={false}
                partialSource={partialSource}
                onPartialChange={() => {
                  if (display.autoScroll) editor.current?.scrollToBottom();
                }}
                fontSize={sizeCss(display.size)}
                ref={editor}
                onUpdate={() => {
                  if (display.autoScroll) editor.current?.scrollToBottom();
                }}
              />
            </div>
          </main>
          {chatOpen && !presenting && (
            <GuestChatPanel doc={doc} uuid={identity.uuid} name={identity.name} onRename={identity.rename} ended={ended} onClose={() => setChatOpen(false)} />
          )}
        </div>
        <footer className="flex flex-wrap items-center justify-between gap-2 border-t border-border px-4 py-2 text-xs text-muted-foreground">
          <span>{t("guestCaption.brandingLabel")}</span>
          {viewers && <span data-testid="viewers">{viewers}</span>}
        </footer>
        {presenting && (
          <PresentationView
            doc={doc}
            title={title}
            partialSource={partialSource}
            style={style}
            tourRunning={tourRunning}
            exitLabel={t("guestCaption.exitButton")}
            exitTooltip={t("guestCaption.exitPresentationTooltip")}
            onExit={() => setPresenting(false)}
          />
        )}
      </div>
    </TooltipProvider>
  );
}
