// The transcript tile's Read menu: read from the start or from the current position, the voice
// in use with a way to change it, and the prompt for a voice that has not been made yet.
import { BookAudioIcon } from "lucide-react";
import { useState, type RefObject } from "react";
import { useTranslation } from "react-i18next";
import { Button, DropdownMenu, DropdownMenuContent, DropdownMenuItem, DropdownMenuSeparator, DropdownMenuTrigger, Spinner } from "../../app/ui/index.ts";
import type { ReadingVoiceStatus } from "./reading-voice-state.ts";

export type ReadOutcome = "done" | "prompt";

export interface ReadMenuProps {
  generating: boolean;
  /** The selected voice's name, or null for the recording's own. */
  selectedName: string | null;
  status: ReadingVoiceStatus | null;
  /** A voice other than the recording's own is listed. */
  canChange: boolean;
  currentTimeLabel: string;
  /** Answers "prompt" when the selected voice has not been made. */
  onRead(fromStart: boolean): ReadOutcome;
  onGenerate(fromStart: boolean): void;
  onContinueWithOriginal(fromStart: boolean): void;
  onChangeVoice(): void;
  onSwitchToOriginal(): void;
  triggerRef: RefObject<HTMLButtonElement | null>;
}

const STATUS_KEYS: Record<ReadingVoiceStatus, string> = { ready: "session.voiceDubReady", processing: "session.voiceGenerating", "not-generated": "session.voiceDubNotGenerated" };

export function ReadMenu(props: ReadMenuProps) {
  const { t } = useTranslation();
  const [open, setOpen] = useState(false);
  const [prompt, setPrompt] = useState<{ fromStart: boolean } | null>(null);
  const name = props.selectedName ?? t("session.originalAudio");
  const changeOpen = (next: boolean) => {
    setOpen(next);
    if (!next) setPrompt(null);
  };
  const read = (fromStart: boolean) => (event: Event) => {
    if (props.onRead(fromStart) === "prompt") {
      event.preventDefault();
      setPrompt({ fromStart });
    }
  };
  const showVoiceLine = props.selectedName !== null || props.canChange || props.generating;

  return (
    <DropdownMenu open={open} onOpenChange={changeOpen}>
      <DropdownMenuTrigger asChild>
        <Button ref={props.triggerRef} variant="ghost" size="xs" className="gap-1" aria-label={props.generating ? t("session.voiceGenerating") : t("session.readAloud")}>
          {props.generating ? <Spinner className="size-3.5" /> : <BookAudioIcon aria-hidden />}
          <span className="text-xs">{props.generating ? t("session.voiceGenerating") : t("session.readAloud")}</span>
        </Button>
      </DropdownMenuTrigger>
      <DropdownMenuContent align="end" className="w-72" data-slot="read-menu">
        {prompt ? (
          <div data-slot="read-prompt" className="flex flex-col gap-1 p-1">
            <p className="px-2 py-1.5 text-sm">{t("session.dubPromptMessage", { name })}</p>
            <DropdownMenuItem onSelect={() => props.onGenerate(prompt.fromStart)}>{t("session.generateReadingVoice", { name })}</DropdownMenuItem>
            <DropdownMenuItem onSelect={() => props.onContinueWithOriginal(prompt.fromStart)}>{t("session.continueWithOriginal")}</DropdownMenuItem>
            <DropdownMenuItem onSelect={props.onChangeVoice}>{t("session.chooseVoiceForTranscript")}</DropdownMenuItem>
          </div>
        ) : (
          <>
            <DropdownMenuItem onSelect={read(true)}>{t("session.readWholeTranscript")}</DropdownMenuItem>
            <DropdownMenuItem onSelect={read(false)} className="flex-col items-start gap-0">
              <span>{t("session.readFromCurrentPosition")}</span>
              <span className="text-xs tabular-nums text-muted-foreground">{props.currentTimeLabel}</span>
            </DropdownMenuItem>
            {showVoiceLine && (
              <>
                <DropdownMenuSeparator />
                <div className="flex items-center justify-between gap-2 px-2 py-1 text-sm">
                  <span className="truncate">{props.generating ? t("session.voiceGenerating") : t("session.voiceLabel", { name })}</span>
                  {!props.generating && (
                    <Button variant="link" size="xs" onClick={() => {
                      changeOpen(false);
                      props.onChangeVoice();
                    }}>
                      {t("session.changeVoice")}
                    </Button>
                  )}
                </div>
                {props.selectedName !== null && !props.generating && props.status && (
                  <div className="flex items-center justify-between gap-2 px-2 pb-1 text-xs text-muted-foreground">
                    <span data-testid="reading-voice-status">{t(STATUS_KEYS[props.status])}</span>
                    <Button variant="link" size="xs" onClick={() => {
                      changeOpen(false);
                      props.onSwitchToOriginal();
                    }}>
                      {t("session.switchToOriginal")}
                    </Button>
                  </div>
                )}
              </>
            )}
          </>
        )}
      </DropdownMenuContent>
    </DropdownMenu>
  );
}
