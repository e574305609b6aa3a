// The transcript tile's options: the display switches, and the speakers' names and colours.
import { SlidersHorizontalIcon } from "lucide-react";
import { useState, type ReactNode } from "react";
import { useTranslation } from "react-i18next";
import { Button, Input, Label, Popover, PopoverContent, PopoverTrigger, Switch } from "../../app/ui/index.ts";
import type { TranscriptWord } from "../data/transcript-word.ts";
import { speakerFieldNumber } from "./build-transcript.ts";

const SPEAKER_ROWS = 5;

/** The speaker palette: the surface white, then the ten speaker colours. */
export const SPEAKER_COLOUR_OPTIONS = ["var(--color-surface-white)", ...Array.from({ length: 10 }, (_, index) => `var(--color-speaker-${index + 1})`)];

/** The distinct speaker ids as texts, in order of first appearance. */
export function distinctSpeakers(words: readonly TranscriptWord[]): string[] {
  const seen = new Set<string>();
  for (const word of words) {
    if (word.speaker_id === undefined || word.speaker_id === null || word.speaker_id === "") continue;
    seen.add(String(word.speaker_id));
  }
  return [...seen];
}

export interface TranscriptOptionsProps {
  words: readonly TranscriptWord[];
  showSpeakers: boolean;
  onShowSpeakersChange(on: boolean): void;
  showTimestamps: boolean;
  onShowTimestampsChange(on: boolean): void;
  autoScroll: boolean;
  onAutoScrollChange(on: boolean): void;
  speakerNames: Record<string, string>;
  speakerColours: Record<string, string>;
  onRename(speakerId: string, name: string): void;
  onRecolour(speakerId: string, colour: string): void;
  /** The download buttons, at the end. */
  downloads?: ReactNode;
}

function SpeakerRow({ id, name, colour, onRename, onRecolour }: { id: string; name: string | undefined; colour: string | undefined; onRename(name: string): void; onRecolour(colour: string): void }) {
  const { t } = useTranslation();
  const fallback = t("session.speaker", { num: speakerFieldNumber(id) });
  const [text, setText] = useState(name || fallback);
  const [paletteOpen, setPaletteOpen] = useState(false);
  return (
    <li className="flex items-center gap-2">
      <Popover open={paletteOpen} onOpenChange={setPaletteOpen}>
        <PopoverTrigger asChild>
          <Button variant="outline" size="icon-sm" aria-label={t("session.speakerColour")} className="shrink-0">
            <span aria-hidden className="size-4 rounded-full border border-border" style={{ background: colour || "var(--color-surface-white)" }} />
          </Button>
        </PopoverTrigger>
        <PopoverContent className="grid w-auto grid-cols-6 gap-1 p-2">
          {SPEAKER_COLOUR_OPTIONS.map((option, index) => (
            <Button
              key={option}
              variant="ghost"
              size="icon-sm"
              aria-label={t("session.speakerColourOption", { number: index + 1 })}
              aria-pressed={colour === option}
              onClick={() => {
                onRecolour(option);
                setPaletteOpen(false);
              }}
            >
              <span aria-hidden className="size-5 rounded-full border border-border" style={{ background: option }} />
            </Button>
          ))}
        </PopoverContent>
      </Popover>
      <Input
        className="h-8"
        aria-label={fallback}
        placeholder={fallback}
        value={text}
        onChange={(event) => setText(event.target.value)}
        onKeyDown={(event) => {
          if (event.key === "Enter") event.currentTarget.blur();
        }}
        onBlur={() => onRename(text.trim())}
      />
    </li>
  );
}

export function TranscriptOptions(props: TranscriptOptionsProps) {
  const { t } = useTranslation();
  const speakers = distinctSpeakers(props.words);
  const [expanded, setExpanded] = useState(false);
  const rows = expanded ? speakers : speakers.slice(0, SPEAKER_ROWS);
  const switches: [string, boolean, (on: boolean) => void, string][] = [
    ["speakers", props.showSpeakers, props.onShowSpeakersChange, t("session.showSpeakerLabels")],
    ["timestamps", props.showTimestamps, props.onShowTimestampsChange, t("session.showTimestampLabels")],
    ["autoscroll", props.autoScroll, props.onAutoScrollChange, t("session.autoScroll")],
  ];
  return (
    <Popover>
      <PopoverTrigger asChild>
        <Button variant="ghost" size="icon-xs" aria-label={t("session.transcriptOptions")}>
          <SlidersHorizontalIcon aria-hidden />
        </Button>
      </PopoverTrigger>
      <PopoverContent align="end" className="flex max-h-[70vh] w-80 flex-col gap-3 overflow-y-auto">
        <h3 className="text-xs font-semibold text-muted-foreground">{t("session.displayOptions")}</h3>
        {switches.map(([key, checked, onChange, label]) => (
          <div key={key} className="flex items-center justify-between gap-2">
            <Label htmlFor={`transcript-option-${key}`}>{label}</Label>
            <Switch id={`transcript-option-${key}`} checked={checked} onCheckedChange={onChange} />
          </div>
        ))}
        {speakers.length > 0 && (
          <>
            <h3 className="text-xs font-semibold text-muted-foreground">{t("session.speakers")}</h3>
            <ul className="flex flex-col gap-2">
              {rows.map((id) => (
                <SpeakerRow key={id} id={id} name={props.speakerNames[id]} colour={props.speakerColours[id]} onRename={(name) => props.onRename(id, name)} onRecolour={(colour) => props.onRecolour(id, colour)} />
              ))}
            </ul>
            {speakers.length > SPEAKER_ROWS && (
              <Button variant="link" size="sm" className="self-start" onClick={() => setExpanded(!expanded)}>
                {expanded ? t("session.showLessSpeakers") : t("session.showMoreSpeakers", { count: speakers.length - SPEAKER_ROWS })}
              </Button>
            )}
          </>
        )}
        {props.downloads}
      </PopoverContent>
    </Popover>
  );
}
