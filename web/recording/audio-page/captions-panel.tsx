// Live captions of the user's own speech beside an audio recording: committed blocks stamped with
// the recording time, the partial line, caption tags by menu and by six Alt hotkeys.
import { CaptionsIcon, CaptionsOffIcon } from "lucide-react";
import { useEffect, useRef } from "react";
import { useTranslation } from "react-i18next";
import { useOnboardingStore } from "../../app/stores/onboarding-store.ts";
import { Button, cn, formatDurationSeconds, Spinner } from "../../app/ui/index.ts";
import { TagMenu, tagForKey, type CaptionTag } from "../../captioning/pages/index.ts";
import { useLiveCaptioning, type LiveCaptioning } from "../../captioning/stt/index.ts";
import type { AudioRecordingState } from "../audio/use-audio-recording.ts";

/** The tags this page inserts by hotkey; the others only through the menu. */
export const PAGE_HOTKEY_TAGS: readonly string[] = ["inaudible", "crosstalk", "silence", "laughter", "music", "applause"];

export function pageHotkeyTag(event: Parameters<typeof tagForKey>[0]): CaptionTag | null {
  const tag = tagForKey(event);
  return tag && PAGE_HOTKEY_TAGS.includes(tag.key) ? tag : null;
}

export interface RecordingCaptionsOptions {
  recordingState: AudioRecordingState;
  elapsedSeconds: number;
  microphoneDeviceId: string | null;
  /** Absent when live captions are not offered. */
  getToken?: () => Promise<string>;
  createScribe?: Parameters<typeof useLiveCaptioning>[0]["createScribe"];
}

/** Captioning on the page's microphone with the language detected by the service. */
export function useRecordingCaptions(options: RecordingCaptionsOptions): LiveCaptioning {
  const elapsed = useRef(options.elapsedSeconds);
  elapsed.current = options.elapsedSeconds;
  const tourRunning = useOnboardingStore((state) => state.running);
  const captioning = useLiveCaptioning({
    recordingState: options.recordingState,
    microphoneDeviceId: options.microphoneDeviceId,
    getToken: options.getToken,
    languageCode: null,
    getElapsedSeconds: () => elapsed.current,
    createScribe: options.createScribe,
  });
  const { liveCaptionActive, insertCaptionerTag } = captioning;

  useEffect(() => {
    if (!liveCaptionActive || tourRunning) return;
    const onKey = (event: KeyboardEvent) => {
      const tag = pageHotkeyTag(event);
      if (!tag) return;
      event.preventDefault();
      insertCaptionerTag(tag.label);
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [liveCaptionActive, tourRunning, insertCaptionerTag]);

  return captioning;
}

export function CaptionsPanel({ captioning, recordingState, elapsedSeconds }: { captioning: LiveCaptioning; recordingState: AudioRecordingState; elapsedSeconds: number }) {
  const { t } = useTranslation();
  const { liveCaptionActive: active, liveCaptionConnecting: connecting, captionBlocks: blocks, captionPartial: partial } = captioning;
  const running = active || connecting;
  const recording = recordingState === "recording";
  return (
    <div className="flex h-full min-h-0 flex-col" data-slot="captions-panel">
      <div className="flex flex-wrap items-center gap-2 border-b border-border px-3 py-2">
        <Button type="button" size="sm" variant={running ? "outline" : "default"} disabled={!running && !recording} onClick={() => void captioning.toggleLiveCaption()}>
          {running ? <CaptionsOffIcon /> : <CaptionsIcon />}
          {running ? t("recording.stopCaptioning") : t("recording.startCaptioning")}
        </Button>
        {active && <TagMenu onTag={captioning.insertCaptionerTag} />}
        <p role="status" className="flex items-center gap-2 text-sm text-muted-foreground" data-slot="captions-status">
          {connecting ? (
            <>
              <Spinner className="size-4" />
              {t("recording.captionsConnecting")}
            </>
          ) : active ? (
            <>
              <span aria-hidden className="size-2 animate-pulse rounded-full bg-destructive" />
              {t("recording.captionsLive")}
            </>
          ) : (
            !recording && t("recording.captionsNeedsRecording")
          )}
        </p>
      </div>
      <p className="px-3 pt-2 text-xs text-muted-foreground">{t("recording.captionsMicOnlyNote")}</p>
      <div ref={captioning.captionScrollRef} className="min-h-0 flex-1 overflow-y-auto px-3 py-2" data-slot="caption-blocks">
        {blocks.length === 0 && !partial ? (
          <div className="flex h-full flex-col items-center justify-center gap-1 text-center">
            <p className="text-sm font-medium">{t("recording.captionsEmptyTitle")}</p>
            <p className="text-sm text-muted-foreground">{t("recording.captionsEmptyDescription")}</p>
          </div>
        ) : (
          <ol className="flex flex-col gap-2">
            {blocks.map((block, index) => (
              <CaptionLine key={index} seconds={block.elapsedSeconds ?? 0} className={cn(block.isTag && "font-mono italic")}>
                {block.text}
              </CaptionLine>
            ))}
            {partial && (
              <CaptionLine seconds={elapsedSeconds} className="text-muted-foreground italic" slot="caption-partial">
                {partial}
              </CaptionLine>
            )}
          </ol>
        )}
      </div>
    </div>
  );
}

function CaptionLine({ seconds, className, slot = "caption-block", children }: { seconds: number; className?: string; slot?: string; children: string }) {
  return (
    <li className="flex gap-3 text-sm leading-relaxed" data-slot={slot}>
      <span className="shrink-0 font-mono text-xs text-muted-foreground tabular-nums leading-relaxed">{formatDurationSeconds(seconds)}</span>
      <span className={cn("min-w-0 break-words", className)}>{children}</span>
    </li>
  );
}
