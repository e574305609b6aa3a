// The transcript panel: the built HTML placed in one string, words marked as playback passes
// them, scrolling along, and click-to-seek.
import "./transcript.css";
import { useEffect, useMemo, useRef, useState, type MouseEvent } from "react";
import { useTranslation } from "react-i18next";
import { Button, Skeleton, Spinner } from "../../app/ui/index.ts";
import type { CachedTranscript, WordTiming } from "../data/transcript-cache.ts";
import type { TranscriptWord } from "../data/transcript-word.ts";
import { usePlaybackTimeSource } from "../playback/playback-time.ts";
import { buildTranscript } from "./build-transcript.ts";
import { GlidePath } from "./glide-path.ts";
import { WordMarker } from "./word-marker.ts";

export const AUTO_SCROLL_INTERVAL_MS = 2000;
export const WHEEL_PAUSE_MS = 5000;
/** A change of the time larger than this is a seek, which is followed at once; playing is looked at once per interval. */
const SEEK_JUMP_MS = 1000;
const WORD_ID = /^(\d+)-(\d+)$/;

export interface TranscriptPanelProps {
  abstract: string | null;
  keywords: string[] | null;
  transcript: readonly TranscriptWord[];
  showSpeakers: boolean;
  showTimestamps: boolean;
  autoScroll: boolean;
  abstractOpen: boolean;
  onAbstractOpenChange(open: boolean): void;
  onAutoScrollChange(on: boolean): void;
  onSeek(timeMs: number): void;
  speakerNames: Record<string, string>;
  speakerColours: Record<string, string>;
  cachedTranscript: CachedTranscript | null;
  onTranscriptBuilt?(html: string, timings: WordTiming[], detectedSpeakers: string[]): void;
  voiceGenerating?: boolean;
}

interface Shown {
  html: string;
  timings: readonly WordTiming[];
}

/** Where the area would scroll to have the word in its middle, or null while it is in the middle three fifths. */
function centring(area: HTMLElement, word: HTMLElement): number | null {
  const box = area.getBoundingClientRect();
  const at = word.getBoundingClientRect();
  if (at.top >= box.top + box.height * 0.2 && at.bottom <= box.bottom - box.height * 0.2) return null;
  return area.scrollTop + (at.top - box.top) - box.height / 2 + at.height / 2;
}

export function TranscriptPanel(props: TranscriptPanelProps) {
  const { t, i18n } = useTranslation();
  const { transcript, showSpeakers, showTimestamps, speakerNames, speakerColours, cachedTranscript, onTranscriptBuilt } = props;
  const time = usePlaybackTimeSource();
  const container = useRef<HTMLDivElement>(null);
  const scroller = useRef<HTMLDivElement>(null);
  const glidePath = useRef<GlidePath | null>(null);
  const [shown, setShown] = useState<Shown | null>(null);
  const autoScroll = useRef(props.autoScroll);
  autoScroll.current = props.autoScroll;
  const onAutoScrollChange = useRef(props.onAutoScrollChange);
  onAutoScrollChange.current = props.onAutoScrollChange;
  const reportBuilt = useRef(onTranscriptBuilt);
  reportBuilt.current = onTranscriptBuilt;
  const labelTemplate = t("session.speaker", { num: "{{num}}", interpolation: { escapeValue: false } });

  const content = useMemo<Shown>(() => {
    if (cachedTranscript && cachedTranscript.html) return { html: cachedTranscript.html, timings: cachedTranscript.wordTimestamps };
    const built = buildTranscript(transcript, { showSpeakers, showTimestamps, labelTemplate, names: speakerNames, colours: speakerColours });
    return { html: built.html, timings: built.wordTimings, built };
    // The cache entry is looked up for these same inputs; a new entry for them needs no rebuild.
  }, [transcript, showSpeakers, showTimestamps, labelTemplate, speakerNames, speakerColours, cachedTranscript?.html, i18n.language]);

  useEffect(() => {
    const built = (content as Shown & { built?: ReturnType<typeof buildTranscript> }).built;
    if (built && built.html) reportBuilt.current?.(built.html, built.wordTimings, built.detectedSpeakers);
  }, [content]);

  // Placed on the next frame, so a long transcript's first paint shows the placeholder at once.
  useEffect(() => {
    const frame = requestAnimationFrame(() => {
      if (container.current) container.current.innerHTML = content.html;
      setShown(content);
    });
    return () => cancelAnimationFrame(frame);
  }, [content]);

  useEffect(() => {
    if (!shown || !shown.html || !container.current) return;
    const marker = new WordMarker(container.current, shown.timings);
    const glide = scroller.current ? new GlidePath(scroller.current, Array.from(container.current.querySelectorAll<HTMLElement>("div.transcript-section"))) : null;
    glidePath.current = glide;
    let lastScroll = -Infinity;
    // Each look measures the word, which lays out the page: while it plays on, found in place, it is
    // looked at again only once the interval is over, not at every refresh of the time.
    let lastLook = -Infinity;
    let followedMs = time.getCurrentTimeMs();
    let later: ReturnType<typeof setTimeout> | undefined;
    const follow = (timeMs: number) => {
      const jumped = Math.abs(timeMs - followedMs) > SEEK_JUMP_MS;
      followedMs = timeMs;
      const word = marker.mark(timeMs);
      const area = scroller.current;
      if (!word || !area || !autoScroll.current) return;
      const now = performance.now();
      const wait = Math.max(lastScroll, jumped ? -Infinity : lastLook) + AUTO_SCROLL_INTERVAL_MS - now;
      if (wait > 0) {
        // Looked at again once the interval is over: paused, no time would come to follow a seek made meanwhile.
        later ??= setTimeout(() => {
          later = undefined;
          follow(time.getCurrentTimeMs());
        }, wait);
        return;
      }
      if (centring(area, word) === null) {
        lastLook = now;
        return;
      }
      glide?.land(word);
      const top = centring(area, word);
      if (top === null) return;
      lastScroll = now;
      // The sections shown on the way in stood in at an estimated height until then, which can move
      // the word: at rest it is brought back to the middle at once.
      glide?.begin(top, () => {
        const resting = marker.mark(time.getCurrentTimeMs());
        const again = resting && autoScroll.current ? centring(area, resting) : null;
        if (again !== null) area.scrollTo({ top: again });
      });
      area.scrollTo({ top, behavior: "smooth" });
    };
    follow(time.getCurrentTimeMs());
    const unsubscribe = time.subscribeTime(follow);
    return () => {
      unsubscribe();
      clearTimeout(later);
      glide?.end();
      glidePath.current = null;
    };
  }, [shown, time]);

  const wheelTimer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);
  useEffect(() => () => clearTimeout(wheelTimer.current), []);
  const onWheel = () => {
    // The reader takes over: a glide at rest must not bring the view back to the word.
    glidePath.current?.end();
    if (autoScroll.current) onAutoScrollChange.current(false);
    clearTimeout(wheelTimer.current);
    wheelTimer.current = setTimeout(() => onAutoScrollChange.current(true), WHEEL_PAUSE_MS);
  };

  const onClick = (event: MouseEvent) => {
    const span = (event.target as HTMLElement).closest("span[id]");
    const match = span && container.current?.contains(span) ? WORD_ID.exec(span.id) : null;
    if (!match || !shown) return;
    const globalIndex = Number(match[2]);
    const timing = shown.timings[globalIndex]?.globalIndex === globalIndex ? shown.timings[globalIndex] : shown.timings.find((item) => item.globalIndex === globalIndex);
    if (!timing) return;
    clearTimeout(wheelTimer.current);
    props.onSeek(timing.startMs);
    onAutoScrollChange.current(true);
  };

  const hasAbstract = Boolean(props.abstract) || (props.keywords?.length ?? 0) > 0;
  const placeholder = shown === null || shown.html !== content.html;
  return (
    <div className="relative flex h-full min-h-0 flex-col" role="region" aria-label={t("session.transcriptPanelLabel")} data-auto-scroll={props.autoScroll}>
      {hasAbstract && (
        <div className="border-b border-border px-4 py-2">
          <Button variant="ghost" size="sm" aria-expanded={props.abstractOpen} onClick={() => props.onAbstractOpenChange(!props.abstractOpen)}>
            {t("session.abstractAndKeywords")}
          </Button>
          {props.abstractOpen && (
            <div className="mt-2 flex flex-col gap-2 text-sm">
              {props.abstract && <p>{props.abstract}</p>}
              {(props.keywords?.length ?? 0) > 0 && (
                <ul aria-label={t("session.keywords")} className="flex flex-wrap gap-1.5">
                  {props.keywords!.map((keyword) => (
                    <li key={keyword} className="rounded-full bg-muted px-2 py-0.5 text-xs">
                      {keyword}
                    </li>
                  ))}
                </ul>
              )}
            </div>
          )}
        </div>
      )}
      <div ref={scroller} className="transcript-scroller min-h-0 flex-1 overflow-y-auto px-4 py-3" onWheel={onWheel} data-testid="transcript-scroller">
        {placeholder && content.html !== "" && (
          <div aria-hidden className="flex flex-col gap-3" data-slot="transcript-placeholder">
            {Array.from({ length: 8 }, (_, index) => (
              <Skeleton key={index} className="h-4" style={{ width: `${70 + ((index * 37) % 30)}%` }} />
            ))}
          </div>
        )}
        {content.html === "" && <p className="text-sm text-muted-foreground">{t("session.noTranscript")}</p>}
        <div ref={container} className="transcript-tiptap" onClick={onClick} hidden={placeholder} />
      </div>
      {props.voiceGenerating && (
        <div className="absolute inset-0 flex flex-col items-center justify-center gap-2 bg-background/70">
          <Spinner />
          <span className="text-sm">{t("session.voiceGenerating")}</span>
        </div>
      )}
    </div>
  );
}
