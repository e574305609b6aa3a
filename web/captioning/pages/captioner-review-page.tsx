// The finished live session: its recording with the player controls, the captions read-only with
// their downloads, and every guest's chat in time order.
import { useNavigate } from "@tanstack/react-router";
import { ArrowLeftIcon, AudioWaveformIcon, MessageSquareIcon, PauseIcon, PlayIcon, RotateCcwIcon, RotateCwIcon, Volume2Icon, VolumeXIcon } from "lucide-react";
import { useEffect, useMemo, useRef, useState } from "react";
import { useTranslation } from "react-i18next";
import { appConfig } from "../../app/core/app-config.ts";
import { loadCaptionSession } from "./caption-session.ts";
import { Button, cn, formatDateTime, formatDurationSeconds, Select, SelectContent, SelectItem, SelectTrigger, SelectValue, Spinner, TooltipProvider } from "../../app/ui/index.ts";
import { PLAYBACK_RATES, PlaybackTimeContext, SeekTrack, usePlaybackController, usePlaybackTimeMs, WaveformScrubber } from "../../session/playback/index.ts";
import { getUploadDownloadUrl } from "../../upload/index.ts";
import { CaptionEditor, useAllChatMessages, useCaptionDocument, type CaptionEditorHandle } from "../document/index.ts";
import { DownloadMenu, Hint } from "./caption-widgets.tsx";

interface ReviewData {
  title: string;
  createdAt: string;
  mediaUrl: string;
}

async function loadReview(sessionId: string): Promise<ReviewData> {
  const session = await loadCaptionSession(sessionId);
  if (!session) throw new Error("Session not found");
  if (!session.instantUploadId) throw new Error("This session has no live caption recording");
  const url = await getUploadDownloadUrl(session.instantUploadId);
  if (typeof url !== "string" || url === "") throw new Error("The recording has no address");
  return { title: session.title, createdAt: session.createdAt, mediaUrl: url };
}

export function CaptionerReviewPage({ sessionId }: { sessionId: string }) {
  const { t } = useTranslation();
  const navigate = useNavigate();
  const [data, setData] = useState<ReviewData | null>(null);
  const [error, setError] = useState<string | null>(null);
  useEffect(() => {
    let live = true;
    loadReview(sessionId).then(
      (found) => live && setData(found),
      (failure: unknown) => live && setError(failure instanceof Error && failure.message ? failure.message : "An unexpected error occurred"),
    );
    return () => {
      live = false;
    };
  }, [sessionId]);

  if (error !== null)
    return (
      <div role="alert" className="mx-auto flex max-w-md flex-col items-center gap-3 p-8 text-center">
        <h1 className="font-heading text-lg font-semibold">{t("captioner.review.couldNotLoad")}</h1>
        <p className="text-sm text-muted-foreground">{error}</p>
        <Button type="button" onClick={() => void navigate({ to: "/notetaker-dashboard" })}>
          {t("captioner.review.backToDashboard")}
        </Button>
      </div>
    );
  if (!data)
    return (
      <div className="flex justify-center p-8">
        <Spinner />
      </div>
    );
  return <Review sessionId={sessionId} data={data} />;
}

function Review({ sessionId, data }: { sessionId: string; data: ReviewData }) {
  const { t } = useTranslation();
  const navigate = useNavigate();
  const { doc } = useCaptionDocument(appConfig.collabServerUrl, sessionId, "captioner");
  const controller = usePlaybackController(data.mediaUrl, false);
  const timeSource = useMemo(() => ({ subscribeTime: controller.subscribeTime, getCurrentTimeMs: controller.getCurrentTimeMs }), [controller.subscribeTime, controller.getCurrentTimeMs]);
  const editor = useRef<CaptionEditorHandle | null>(null);
  const { guests, allMessages } = useAllChatMessages(doc);
  const [waveform, setWaveform] = useState(true);
  const [chatShown, setChatShown] = useState(true);
  const [channel, setChannel] = useState<string | null>(null);
  const shown = channel ? allMessages.filter((message) => message.channelUuid === channel) : allMessages;
  const guestName = (uuid: string) => guests.find((guest) => guest.uuid === uuid)?.name ?? "";

  return (
    <PlaybackTimeContext.Provider value={timeSource}>
      <TooltipProvider>
        <div className="flex h-full min-h-0 flex-col">
          <header className="flex flex-col gap-2 border-b border-border px-4 py-2">
            <div className="flex flex-wrap items-center gap-1">
              <Hint label={t("captioner.review.backToDashboard")}>
                <Button type="button" variant="ghost" size="icon" aria-label={t("captioner.review.backToDashboard")} onClick={() => void navigate({ to: "/notetaker-dashboard" })}>
                  <ArrowLeftIcon />
                </Button>
              </Hint>
              <Hint label={t("captioner.review.skipBack")}>
                <Button type="button" variant="ghost" size="icon" aria-label={t("captioner.review.skipBackAriaLabel")} onClick={controller.handleSkipBack}>
                  <RotateCcwIcon />
                </Button>
              </Hint>
              <Button type="button" size="icon" aria-label={controller.isPlaying ? t("captioner.pause") : t("captioner.review.play")} onClick={controller.isPlaying ? controller.handlePause : controller.handlePlay}>
                {controller.isPlaying ? <PauseIcon /> : <PlayIcon />}
              </Button>
              <Hint label={t("captioner.review.skipForward")}>
                <Button type="button" variant="ghost" size="icon" aria-label={t("captioner.review.skipForwardAriaLabel")} onClick={controller.handleSkipForward}>
                  <RotateCwIcon />
                </Button>
              </Hint>
              {/* Wide enough to read: on a narrow window the controls after it wrap onto the next row. */}
              <h1 className="mx-2 min-w-40 flex-1 truncate font-heading text-base font-semibold">{data.title}</h1>
              <TimeReadout durationMs={controller.mediaDurationMs} />
              <Button type="button" variant="ghost" size="icon" aria-label={controller.isMuted ? t("captioner.review.unmute") : t("captioner.review.mute")} onClick={controller.handleToggleMute}>
                {controller.isMuted ? <VolumeXIcon /> : <Volume2Icon />}
              </Button>
              <input
                type="range"
                min={0}
                max={100}
                aria-label={t("captioner.review.volume")}
                value={Math.round((controller.isMuted ? 0 : controller.volume) * 100)}
                onChange={(event) => controller.handleVolumeChange(Number(event.target.value) / 100)}
                className="w-24 accent-primary"
              />
              <Select value={String(controller.playbackRate)} onValueChange={(value) => controller.handlePlaybackRateChange(Number(value))}>
                <SelectTrigger size="sm" className="w-20" aria-label={t("captioner.review.playbackSpeed")}>
                  <SelectValue />
                </SelectTrigger>
                <SelectContent>
                  {PLAYBACK_RATES.map((rate) => (
                    <SelectItem key={rate} value={String(rate)}>
                      {rate}×
                    </SelectItem>
                  ))}
                </SelectContent>
              </Select>
              <Hint label={waveform ? t("captioner.review.hideWaveform") : t("captioner.review.showWaveform")}>
                <Button type="button" variant={waveform ? "secondary" : "ghost"} size="icon" aria-pressed={waveform} aria-label={waveform ? t("captioner.review.hideWaveform") : t("captioner.review.showWaveform")} onClick={() => setWaveform((value) => !value)}>
                  <AudioWaveformIcon />
                </Button>
              </Hint>
              <Hint label={chatShown ? t("captioner.review.hideChat") : t("captioner.review.showChat")}>
                <Button type="button" variant={chatShown ? "secondary" : "ghost"} aria-pressed={chatShown} aria-label={chatShown ? t("captioner.review.hideChat") : t("captioner.review.showChat")} onClick={() => setChatShown((value) => !value)}>
                  <MessageSquareIcon />
                  <span data-testid="chat-count">{allMessages.length}</span>
                </Button>
              </Hint>
            </div>
            <Seek controller={controller} />
            {waveform && <Waveform url={data.mediaUrl} controller={controller} />}
          </header>
          <div className="flex min-h-0 flex-1 max-md:flex-col">
            <aside className="flex w-full shrink-0 flex-col gap-2 border-r border-border p-4 text-sm md:w-60">
              <dl className="flex flex-col gap-2">
                <dt className="text-muted-foreground">{t("captioner.review.sessionTitle")}</dt>
                <dd className="font-medium">{data.title}</dd>
                <dt className="text-muted-foreground">{t("captioner.review.sessionType")}</dt>
                <dd>{t("captioner.review.sessionTypeLive")}</dd>
                <dt className="text-muted-foreground">{t("captioner.review.created")}</dt>
                <dd>{formatDateTime(data.createdAt)}</dd>
              </dl>
            </aside>
            <main className="flex min-h-0 min-w-0 flex-1 flex-col">
              <div className="flex items-center justify-between border-b border-border px-4 py-2">
                <h2 className="font-medium">{t("captioner.review.transcript")}</h2>
                <DownloadMenu getHtml={() => editor.current?.getHTML()} sessionId={sessionId} label={t("captioner.review.transcriptOptions")} />
              </div>
              <CaptionEditor doc={doc} editable={false} ref={editor} />
            </main>
            {chatShown && (
              <aside aria-label={t("captioner.review.sessionChat")} className="flex w-full shrink-0 flex-col border-l border-border md:w-80">
                <h2 className="border-b border-border px-4 py-2 font-medium">{t("captioner.review.sessionChat")}</h2>
                {guests.length > 1 && (
                  <div className="flex flex-wrap gap-1 border-b border-border p-2" role="group" aria-label={t("captioner.review.sessionChat")}>
                    {[{ uuid: null as string | null, name: t("captioner.review.allGuests") }, ...guests].map((guest) => (
                      <button
                        key={guest.uuid ?? "all"}
                        type="button"
                        aria-pressed={channel === guest.uuid}
                        className={cn("rounded-full border border-border px-3 py-0.5 text-xs", channel === guest.uuid && "bg-primary text-primary-foreground")}
                        onClick={() => setChannel(guest.uuid)}
                      >
                        {guest.name}
                      </button>
                    ))}
                  </div>
                )}
                {shown.length === 0 ? (
                  <p className="p-4 text-sm text-muted-foreground">{t("captioner.review.noMessages")}</p>
                ) : (
                  <ul className="flex min-h-0 flex-1 flex-col gap-2 overflow-y-auto p-3" data-testid="review-chat">
                    {shown.map((message) => (
                      <li key={`${message.channelUuid}-${message.id}`} className="rounded-md bg-muted px-3 py-2 text-sm">
                        <span className="block text-xs text-muted-foreground">
                          {message.senderRole === "captioner" ? `${t("captioner.review.you")} → ${guestName(message.channelUuid)}` : message.senderName}
                        </span>
                        <span className="whitespace-pre-wrap break-words">{message.text}</span>
                      </li>
                    ))}
                  </ul>
                )}
                <p className="border-t border-border p-3 text-center text-sm text-muted-foreground">{t("captioner.sessionEnded")}</p>
              </aside>
            )}
          </div>
        </div>
      </TooltipProvider>
    </PlaybackTimeContext.Provider>
  );
}

function TimeReadout({ durationMs }: { durationMs: number | null }) {
  const current = usePlaybackTimeMs();
  return (
    <span className="font-mono text-sm tabular-nums" data-testid="review-time">
      {formatDurationSeconds(Math.floor(current / 1000))} / {formatDurationSeconds(Math.floor((durationMs ?? 0) / 1000))}
    </span>
  );
}

function Seek({ controller }: { controller: ReturnType<typeof usePlaybackController> }) {
  const current = usePlaybackTimeMs();
  return <SeekTrack currentTimeMs={current} durationMs={controller.mediaDurationMs ?? 0} onSeek={controller.handleSeek} />;
}

function Waveform({ url, controller }: { url: string; controller: ReturnType<typeof usePlaybackController> }) {
  const current = usePlaybackTimeMs();
  return <WaveformScrubber audioUrl={url} currentTimeMs={current} duration={controller.mediaDurationMs ?? 0} cachedPeaks={null} onSeek={controller.handleSeek} />;
}
