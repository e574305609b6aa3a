// Reading notes or a selection aloud: the checks before asking for speech, the voice it uses,
// and the small floating player (one reading at a time; a newer request drops an older one).
import { PauseIcon, PlayIcon, Volume2Icon, XIcon } from "lucide-react";
import { useCallback, useEffect, useRef, useState } from "react";
import { useTranslation } from "react-i18next";
import { readAloudMaxCharacters } from "../../app/records/ai-text.ts";
import { Button, Spinner } from "../../app/ui/index.ts";
import { DEFAULT_VOICE_ID, type VoiceEntry } from "./voice-requests.ts";

export type ReadAloudRefusal = "empty" | "tooLong";

/** Why a text cannot be read aloud, or null when it can. */
export function readAloudRefusal(text: string): ReadAloudRefusal | null {
  const trimmed = text.trim();
  if (trimmed === "") return "empty";
  return trimmed.length > readAloudMaxCharacters ? "tooLong" : null;
}

/** The selected voice, else the language's preferred one when listed, else the first listed voice. */
export function readAloudVoice(selectedVoiceId: string, preferredVoiceId: string | undefined, voices: readonly VoiceEntry[]): VoiceEntry | null {
  const others = voices.filter((voice) => voice.voiceId !== DEFAULT_VOICE_ID);
  if (selectedVoiceId !== DEFAULT_VOICE_ID) return others.find((voice) => voice.voiceId === selectedVoiceId) ?? { voiceId: selectedVoiceId, status: "" };
  return others.find((voice) => voice.voiceId === preferredVoiceId) ?? others[0] ?? null;
}

export interface ReadAloudSource {
  url: string;
  label: string;
  voiceName: string;
}

export interface ReadAloudPlayerState {
  active: boolean;
  loading: boolean;
  playing: boolean;
  label: string;
  voiceName: string;
}

const HIDDEN: ReadAloudPlayerState = { active: false, loading: false, playing: false, label: "", voiceName: "" };

export interface ReadAloudPlayer extends ReadAloudPlayerState {
  /** Stops what plays, then plays what `produce` answers; "superseded" when a newer request came. */
  request(produce: () => Promise<ReadAloudSource>, label: string, voiceName: string): Promise<"started" | "failed" | "superseded">;
  toggle(): void;
  stop(): void;
}

export function useReadAloudPlayer(): ReadAloudPlayer {
  const [state, setState] = useState<ReadAloudPlayerState>(HIDDEN);
  const audio = useRef<HTMLAudioElement | null>(null);
  const requests = useRef(0);

  const release = () => {
    const element = audio.current;
    audio.current = null;
    if (element) {
      element.pause();
      element.removeAttribute("src");
      element.load();
    }
  };
  const stop = useCallback(() => {
    requests.current += 1;
    release();
    setState(HIDDEN);
  }, []);

  const request = useCallback(async (produce: () => Promise<ReadAloudSource>, label: string, voiceName: string): Promise<"started" | "failed" | "superseded"> => {
    stop();
    const turn = requests.current;
    setState({ active: true, loading: true, playing: false, label, voiceName });
    try {
      const source = await produce();
      if (turn !== requests.current) return "superseded";
      const element = new Audio(source.url);
      audio.current = element;
      const ended = () => {
        if (audio.current === element) stop();
      };
      element.addEventListener("ended", ended);
      element.addEventListener("error", ended);
      element.addEventListener("play", () => audio.current === element && setState((current) => ({ ...current, playing: true })));
      element.addEventListener("pause", () => audio.current === element && setState((current) => ({ ...current, playing: false })));
      await element.play();
      if (turn !== requests.current) return "superseded";
      setState({ active: true, loading: false, playing: true, label: source.label, voiceName: source.voiceName });
      return "started";
    } catch {
      if (turn !== requests.current) return "superseded";
      stop();
      return "failed";
    }
  }, [stop]);

  const toggle = useCallback(() => {
    const element = audio.current;
    if (!element) return;
    if (element.paused) void element.play().catch(() => undefined);
    else element.pause();
  }, []);

  useEffect(() => stop, [stop]);
  return { ...state, request, toggle, stop };
}

export function ReadAloudPill({ player }: { player: ReadAloudPlayer }) {
  const { t } = useTranslation();
  if (!player.active) return null;
  return (
    <div role="status" aria-live="polite" data-slot="read-aloud-player" className="absolute bottom-4 left-1/2 z-30 flex -translate-x-1/2 items-center gap-2 rounded-full border border-border bg-popover py-1 pl-1 pr-2 text-sm text-popover-foreground shadow-lg">
      <Button variant="ghost" size="icon-sm" className="rounded-full" aria-label={player.playing ? t("session.pause") : t("session.play")} disabled={player.loading} onClick={player.toggle}>
        {player.loading ? <Spinner className="size-4" /> : player.playing ? <PauseIcon aria-hidden /> : <PlayIcon aria-hidden />}
      </Button>
      <span className="font-medium">{player.label}</span>
      {player.voiceName && <span className="rounded-full bg-muted px-2 py-0.5 text-xs text-muted-foreground">{player.voiceName}</span>}
      <Button variant="ghost" size="icon-xs" className="rounded-full" aria-label={t("common.close")} onClick={player.stop}>
        <XIcon aria-hidden />
      </Button>
    </div>
  );
}

/** A tile's Read button: while its reading is being prepared it spins and takes no second press. */
export function ReadAloudButton({ busy, onClick }: { busy: boolean; onClick(): void }) {
  const { t } = useTranslation();
  return (
    <Button variant="ghost" size="xs" className="gap-1" aria-busy={busy || undefined} disabled={busy} onClick={onClick}>
      {busy ? <Spinner className="size-3.5" /> : <Volume2Icon aria-hidden />}
      <span className="text-xs">{t("session.readAloud")}</span>
    </Button>
  );
}
