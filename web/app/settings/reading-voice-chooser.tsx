// The one dialog in which a reading voice is picked, each voice with a sample preview. The
// settings and the session page open it with their own voices and act on the confirmed id.
import { CheckIcon, PlayIcon, SquareIcon, XIcon } from "lucide-react";
import { useEffect, useRef, useState, type RefObject } from "react";
import { useTranslation } from "react-i18next";
import { Button, cn, Dialog, DialogContent, DialogDescription, DialogFooter, DialogTitle, Spinner } from "../ui/index.ts";

export interface ChooserVoice {
  voiceId: string;
  name?: string;
  description?: string | null;
  accents?: unknown;
}

export interface ReadingVoiceChooserProps {
  open: boolean;
  onClose(): void;
  voices: readonly ChooserVoice[];
  defaultVoiceId: string;
  selectedVoiceId?: string | null;
  displayLanguageName: string;
  onConfirm(voiceId: string): void;
  /** Answers the address of a sample of the voice. */
  onPreviewVoice?: (voiceId: string) => Promise<string>;
  returnFocusRef?: RefObject<HTMLElement | null>;
}

const nameOf = (voice: ChooserVoice) => voice.name || voice.voiceId;

export function ReadingVoiceChooser({ open, onClose, voices, defaultVoiceId, selectedVoiceId, displayLanguageName, onConfirm, onPreviewVoice, returnFocusRef }: ReadingVoiceChooserProps) {
  const { t } = useTranslation();
  const inEffect = selectedVoiceId || defaultVoiceId;
  const [pending, setPending] = useState(inEffect);
  const [loadingId, setLoadingId] = useState<string | null>(null);
  const [playingId, setPlayingId] = useState<string | null>(null);
  const audio = useRef<HTMLAudioElement | null>(null);
  // Each press, stop or close moves this on, so a late sample address is dropped.
  const previewTurn = useRef(0);

  useEffect(() => {
    if (open) setPending(inEffect);
  }, [open, inEffect]);

  const stopSample = () => {
    previewTurn.current += 1;
    audio.current?.pause();
    audio.current = null;
    setLoadingId(null);
    setPlayingId(null);
  };

  useEffect(() => {
    if (!open) stopSample();
  }, [open]);
  useEffect(() => () => stopSample(), []);

  const preview = async (voiceId: string) => {
    if (!onPreviewVoice) return;
    if (playingId === voiceId) {
      stopSample();
      return;
    }
    stopSample();
    const turn = previewTurn.current;
    setLoadingId(voiceId);
    let url: string;
    try {
      url = await onPreviewVoice(voiceId);
    } catch {
      if (turn === previewTurn.current) setLoadingId(null);
      return;
    }
    if (turn !== previewTurn.current) return;
    setLoadingId(null);
    const element = new Audio(url);
    audio.current = element;
    element.addEventListener("ended", () => {
      if (audio.current === element) stopSample();
    });
    setPlayingId(voiceId);
    element.play().catch(() => {
      // The web view refused to play: nothing to tell.
      if (audio.current === element) stopSample();
    });
  };

  const close = () => {
    stopSample();
    onClose();
  };
  const pendingVoice = voices.find((voice) => voice.voiceId === pending);
  const confirm = () => {
    if (!pendingVoice) return;
    stopSample();
    onConfirm(pendingVoice.voiceId);
    onClose();
  };

  return (
    <Dialog open={open} onOpenChange={(next) => !next && close()}>
      <DialogContent
        data-slot="reading-voice-chooser"
        className="gap-3 sm:max-w-md"
        onCloseAutoFocus={(event) => {
          const target = returnFocusRef?.current;
          if (target) {
            event.preventDefault();
            target.focus();
          }
        }}
      >
        <div className="flex items-start justify-between gap-2">
          <div className="flex flex-col gap-1">
            <DialogTitle>{t("settings.chooseReadingVoice")}</DialogTitle>
            <DialogDescription>{t("settings.voicesAvailableIn", { language: displayLanguageName })}</DialogDescription>
          </div>
          <Button variant="ghost" size="icon-sm" aria-label={t("common.close")} onClick={close}>
            <XIcon aria-hidden />
          </Button>
        </div>
        <div role="listbox" aria-label={t("settings.chooseReadingVoice")} className="flex max-h-[360px] flex-col gap-1 overflow-y-auto">
          {voices.map((voice) => {
            const name = nameOf(voice);
            const chosen = voice.voiceId === pending;
            const loading = loadingId === voice.voiceId;
            const playing = playingId === voice.voiceId;
            const previewLabel = playing ? t("settings.voicePreviewStop", { name }) : t("settings.voicePreview", { name });
            return (
              <div key={voice.voiceId} role="option" aria-selected={chosen} data-voice-id={voice.voiceId} className={cn("flex items-center gap-2 rounded-lg border px-2 py-1.5", chosen ? "border-primary bg-accent" : "border-transparent")}>
                <Button variant="outline" size="icon-sm" className="shrink-0 rounded-full" aria-label={previewLabel} title={previewLabel} disabled={!onPreviewVoice || loading} onClick={() => void preview(voice.voiceId)}>
                  {loading ? <Spinner className="size-4" /> : playing ? <SquareIcon aria-hidden /> : <PlayIcon aria-hidden />}
                </Button>
                <button type="button" className="flex min-w-0 flex-1 flex-col items-start text-left" aria-label={t("settings.selectVoice", { name })} onClick={() => setPending(voice.voiceId)}>
                  <span className={cn("flex items-center gap-2 text-sm", chosen && "font-semibold text-primary")}>
                    {name}
                    {voice.voiceId === inEffect && <span className="rounded-full bg-muted px-1.5 py-0.5 text-[0.7rem] font-medium text-muted-foreground">{t("settings.voiceDefault")}</span>}
                  </span>
                  {voice.description && <span className="truncate text-xs text-muted-foreground">{voice.description}</span>}
                </button>
                {chosen && <CheckIcon aria-hidden className="size-4 shrink-0 text-primary" />}
              </div>
            );
          })}
        </div>
        <DialogFooter>
          <Button variant="outline" onClick={close}>
            {t("common.cancel")}
          </Button>
          <Button disabled={!pendingVoice} onClick={confirm}>
            {pendingVoice ? t("settings.useVoice", { name: nameOf(pendingVoice) }) : t("settings.chooseReadingVoice")}
          </Button>
        </DialogFooter>
      </DialogContent>
    </Dialog>
  );
}
