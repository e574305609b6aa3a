// The result dialog of Define and Simplify: a spinner while processing, the streamed text as it
// grows, then the result with its actions. Screen readers hear "Processing..." until the end.
import { useTranslation } from "react-i18next";
import { Button, Dialog, DialogContent, DialogDescription, DialogFooter, DialogHeader, DialogTitle, Spinner } from "../../app/ui/index.ts";
import { definitionList, type Definition } from "./ai-text-tools.ts";

export type AiResult =
  | { tool: "define"; phase: "processing" }
  | { tool: "define"; phase: "done"; definition: Definition }
  | { tool: "simplify"; phase: "processing" | "streaming" | "done"; text: string };

export interface AiResultDialogProps {
  result: AiResult | null;
  contentRef?: React.Ref<HTMLDivElement>;
  onClose(): void;
  onRegenerate(): void;
  onCopy(): void;
  /** Define: the definition to the notes (the dialog stays). Simplify: Accept. */
  onUse(): void;
}

export function AiResultDialog({ result, contentRef, onClose, onRegenerate, onCopy, onUse }: AiResultDialogProps) {
  const { t } = useTranslation();
  const done = result?.phase === "done";
  const title = !result || result.phase === "processing" ? t("aiTools.processing") : result.tool === "define" ? (result.phase === "done" ? result.definition.input : "") : t("aiTools.simplify");
  return (
    <Dialog open={result !== null} onOpenChange={(open) => !open && onClose()}>
      <DialogContent ref={contentRef} data-slot="ai-result-dialog" showCloseButton className="sm:max-w-lg">
        <DialogHeader>
          <DialogTitle>{title}</DialogTitle>
          <DialogDescription className="sr-only">{result?.tool === "define" ? t("aiTools.define") : t("aiTools.simplify")}</DialogDescription>
        </DialogHeader>
        <div aria-live="polite" className="sr-only" data-testid="ai-result-status">
          {done ? t("aiTools.resultReady") : t("aiTools.processing")}
        </div>
        {result?.phase === "processing" && (
          <div className="flex justify-center py-6">
            <Spinner className="size-8" />
          </div>
        )}
        {result?.tool === "define" && result.phase === "done" && (
          <div data-slot="ai-definition" className="flex flex-col gap-2 text-sm">
            {(result.definition.phonetics || result.definition.type) && (
              <p className="text-muted-foreground">
                {result.definition.phonetics}
                {result.definition.phonetics && result.definition.type ? " · " : ""}
                <em>{result.definition.type}</em>
              </p>
            )}
            <ol className="list-decimal space-y-1 pl-5">
              {definitionList(result.definition).map((text, index) => (
                <li key={index}>{text}</li>
              ))}
            </ol>
          </div>
        )}
        {result?.tool === "simplify" && result.phase !== "processing" && (
          <p data-slot="ai-result-text" className="max-h-80 overflow-y-auto whitespace-pre-wrap text-sm">
            {result.text}
          </p>
        )}
        {done && (
          <DialogFooter>
            <Button variant="outline" size="sm" onClick={onRegenerate}>
              {t("aiTools.regenerate")}
            </Button>
            <Button variant="outline" size="sm" onClick={onCopy}>
              {t("session.copyBookmarkText")}
            </Button>
            <Button size="sm" onClick={onUse}>
              {result.tool === "define" ? t("session.addToNotes") : t("aiTools.accept")}
            </Button>
          </DialogFooter>
        )}
      </DialogContent>
    </Dialog>
  );
}
