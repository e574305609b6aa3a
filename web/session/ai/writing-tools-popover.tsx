// The writing-tools menu: Proofread and the five rewrites of the selection. The chosen entry
// streams its text into the menu; Accept hands it to the caller, Cancel goes back to the list.
import { PenLineIcon } from "lucide-react";
import { useState } from "react";
import { useTranslation } from "react-i18next";
import { toast } from "sonner";
import { createLogger } from "../../app/core/logger.ts";
import { Button, Popover, PopoverContent, PopoverTrigger, Spinner, Tooltip, TooltipContent, TooltipTrigger } from "../../app/ui/index.ts";
import { isAbort, REWRITE_TONES, type OnChunk, type RewriteTone } from "./ai-text-tools.ts";
import { useSingleRequest } from "./use-single-request.ts";

const log = createLogger("WritingTools");

const TONE_KEYS: Record<RewriteTone, string> = {
  shorter: "aiTools.rewriteShorter",
  longer: "aiTools.rewriteLonger",
  clearer: "aiTools.rewriteClearer",
  formal: "aiTools.rewriteFormal",
  casual: "aiTools.rewriteCasual",
};

type Entry = { kind: "proofread" } | { kind: "rewrite"; tone: RewriteTone };
type View = { phase: "menu" } | { phase: "running" | "done"; entry: Entry; text: string };

export interface WritingToolsPopoverProps {
  selectedText: string;
  open: boolean;
  onOpenChange(open: boolean): void;
  onRewrite?: (text: string, variant: string, onChunk?: OnChunk, signal?: AbortSignal) => Promise<{ rewrittenText: string }>;
  onProofread?: (text: string, onChunk?: OnChunk, signal?: AbortSignal) => Promise<{ correctedText: string }>;
  /** Answers whether the text was used. */
  onCommit(text: string): boolean;
  /** The trigger sits in the toolbar, whose keyboard handling finds it by this attribute. */
  triggerProps?: Record<string, string>;
}

export function WritingToolsPopover({ selectedText, open, onOpenChange, onRewrite, onProofread, onCommit, triggerProps }: WritingToolsPopoverProps) {
  const { t } = useTranslation();
  const [view, setView] = useState<View>({ phase: "menu" });
  const request = useSingleRequest();

  const run = (entry: Entry) => {
    setView({ phase: "running", entry, text: "" });
    request.start(async (signal, live) => {
      const onChunk: OnChunk = (text) => live() && setView({ phase: "running", entry, text });
      try {
        const text =
          entry.kind === "proofread" ? (await onProofread!(selectedText, onChunk, signal)).correctedText : (await onRewrite!(selectedText, entry.tone, onChunk, signal)).rewrittenText;
        if (live()) setView({ phase: "done", entry, text });
      } catch (error) {
        if (isAbort(error, signal) || !live()) return;
        log.warn("Writing tools request failed", error);
        toast.error(t("aiTools.requestFailed"));
        setView({ phase: "menu" });
      }
    });
  };

  const changeOpen = (next: boolean) => {
    if (!next) {
      request.abort();
      setView({ phase: "menu" });
    }
    onOpenChange(next);
  };

  const accept = (text: string) => {
    if (onCommit(text)) changeOpen(false);
  };

  return (
    <Popover open={open} onOpenChange={changeOpen}>
      <Tooltip>
        <TooltipTrigger asChild>
          <PopoverTrigger asChild>
            <Button variant="ghost" size="icon-sm" aria-label={t("aiTools.writingTools")} {...triggerProps}>
              <PenLineIcon aria-hidden />
            </Button>
          </PopoverTrigger>
        </TooltipTrigger>
        <TooltipContent>{t("aiTools.writingTools")}</TooltipContent>
      </Tooltip>
      <PopoverContent data-slot="writing-tools" className="w-72 p-2" onMouseDown={(event) => event.preventDefault()}>
        {view.phase === "menu" ? (
          <div role="menu" aria-label={t("aiTools.writingTools")} className="flex flex-col">
            {onProofread && (
              <button type="button" role="menuitem" className="flex flex-col items-start rounded-md px-2 py-1.5 text-left text-sm hover:bg-accent focus-visible:bg-accent focus-visible:outline-none" onClick={() => run({ kind: "proofread" })}>
                <span className="font-medium">{t("aiTools.proofread")}</span>
                <span className="text-xs text-muted-foreground">{t("aiTools.proofreadDescription")}</span>
              </button>
            )}
            {onProofread && onRewrite && <div role="separator" className="my-1 h-px bg-border" />}
            {onRewrite && (
              <>
                <div className="px-2 py-1 text-xs font-semibold text-muted-foreground">{t("aiTools.rewrite")}</div>
                {REWRITE_TONES.map((tone) => (
                  <button key={tone} type="button" role="menuitem" className="rounded-md px-2 py-1.5 text-left text-sm hover:bg-accent focus-visible:bg-accent focus-visible:outline-none" onClick={() => run({ kind: "rewrite", tone })}>
                    {t(TONE_KEYS[tone])}
                  </button>
                ))}
              </>
            )}
          </div>
        ) : (
          <div className="flex flex-col gap-2 p-1" data-slot="writing-tools-result">
            {view.phase === "running" && (
              <div className="flex items-center gap-2 text-sm text-muted-foreground" role="status">
                <Spinner className="size-4" />
                {view.entry.kind === "proofread" ? t("aiTools.proofreading") : t("aiTools.rewriting")}
              </div>
            )}
            {view.text && <p className="max-h-60 overflow-y-auto whitespace-pre-wrap text-sm">{view.text}</p>}
            {view.phase === "done" && (
              <div className="flex justify-end gap-2">
                <Button variant="ghost" size="sm" onClick={() => setView({ phase: "menu" })}>
                  {t("common.cancel")}
                </Button>
                <Button variant="outline" size="sm" onClick={() => run(view.entry)}>
                  {t("aiTools.regenerate")}
                </Button>
                <Button size="sm" onClick={() => accept(view.text)}>
                  {t("aiTools.accept")}
                </Button>
              </div>
            )}
          </div>
        )}
      </PopoverContent>
    </Popover>
  );
}
