// The reading voice in effect for the display language, its preview and the way to change it.
import { PlayIcon, SquareIcon, Volume2Icon } from "lucide-react";
import { useEffect, useRef, useState, type ReactNode } from "react";
import { useTranslation } from "react-i18next";
import { Button } from "../ui/button.tsx";
import { SectionHeading } from "./section-heading.tsx";

export interface ReadingVoice {
  voiceId: string;
  name: string;
  description?: string | null;
  accents?: readonly string[];
}

export interface ReadingVoiceList {
  voices: readonly ReadingVoice[];
  defaultVoiceId: string;
}

/** What the chooser is opened with; the chooser itself is handed in by the caller. */
export interface ReadingVoiceChooserSlot {
  open: boolean;
  onOpenChange(open: boolean): void;
  voices: readonly ReadingVoice[];
  defaultVoiceId: string;
  selectedVoiceId: string | null;
  languageLabel: string;
  onConfirm(voiceId: string): void;
}

export interface ReadingVoiceCardProps {
  readingVoiceId: string | null;
  languageLabel: string;
  onGetReadingVoices(): Promise<ReadingVoiceList>;
  onPreviewVoice?: (voiceId: string) => Promise<string>;
  onReadingVoiceChange(voiceId: string): void;
  voiceChooser?: (slot: ReadingVoiceChooserSlot) => ReactNode;
}

export function ReadingVoiceCard({ readingVoiceId, languageLabel, onGetReadingVoices, onPreviewVoice, onReadingVoiceChange, voiceChooser }: ReadingVoiceCardProps) {
  const { t } = useTranslation();
  const [loading, setLoading] = useState(true);
  const [list, setList] = useState<ReadingVoiceList>({ voices: [], defaultVoiceId: "default" });
  const [playing, setPlaying] = useState(false);
  const [chooserOpen, setChooserOpen] = useState(false);
  const audio = useRef<HTMLAudioElement | null>(null);
  const requests = useRef(0);

  useEffect(() => {
    let current = true;
    onGetReadingVoices()
      .then((answer) => current && setList(answer))
      .catch(() => undefined)
      .finally(() => current && setLoading(false));
    return () => {
      current = false;
    };
  }, [onGetReadingVoices]);

  const stop = () => {
    requests.current += 1;
    audio.current?.pause();
    audio.current = null;
    setPlaying(false);
  };
  // Leaving the tab stops the sample.
  useEffect(() => () => {
    requests.current += 1;
    audio.current?.pause();
    audio.current = null;
  }, []);

  const inEffect = readingVoiceId ?? list.defaultVoiceId;
  const voice = list.voices.find((entry) => entry.voiceId === inEffect);

  const preview = async () => {
    if (!onPreviewVoice || !voice || voice.voiceId === list.defaultVoiceId) return;
    if (playing) {
      stop();
      return;
    }
    const request = ++requests.current;
    setPlaying(true);
    try {
      const url = await onPreviewVoice(voice.voiceId);
      if (request !== requests.current) return;
      const sample = new Audio(url);
      audio.current = sample;
      sample.addEventListener("ended", () => {
        if (audio.current === sample) stop();
      });
      await sample.play();
    } catch {
      // A sample that cannot be fetched or played is not worth a message.
      if (request === requests.current) stop();
    }
  };

  return (
    <div className="flex flex-col gap-3">
      <SectionHeading icon={<Volume2Icon />} title={t("settings.readingVoice")} description={t("settings.readingVoiceDescription")} />
      <div data-slot="reading-voice-card" className="flex flex-wrap items-center gap-3 rounded-xl border border-border bg-card p-4">
        <Button
          variant="outline"
          size="icon-lg"
          className="rounded-full"
          aria-label={t("settings.previewVoice")}
          aria-pressed={playing}
          disabled={loading}
          onClick={() => void preview()}
        >
          {playing ? <SquareIcon aria-hidden /> : <PlayIcon aria-hidden />}
        </Button>
        <div className="flex min-w-0 flex-1 flex-col gap-1">
          <span data-slot="reading-voice-name" className="font-semibold">
            {voice?.name ?? t("settings.readingVoiceDefault")}
          </span>
          <span className="w-fit rounded-full bg-muted px-2 py-0.5 text-xs text-muted-foreground">{t("settings.defaultForLanguage", { language: languageLabel })}</span>
          {voice?.description && <span className="text-sm text-muted-foreground">{voice.description}</span>}
        </div>
        {voiceChooser && (
          <Button variant="outline" onClick={() => setChooserOpen(true)}>
            {t("settings.changeVoice")}
          </Button>
        )}
      </div>
      {voiceChooser?.({
        open: chooserOpen,
        onOpenChange: setChooserOpen,
        voices: loading ? [] : list.voices,
        defaultVoiceId: list.defaultVoiceId,
        selectedVoiceId: readingVoiceId,
        languageLabel,
        onConfirm(voiceId) {
          onReadingVoiceChange(voiceId);
          setChooserOpen(false);
        },
      })}
    </div>
  );
}
