import katex from "katex";
import { useEffect, useId, useState, type KeyboardEvent } from "react";
import { useTranslation } from "react-i18next";
import { createLogger } from "../../app/core/logger.ts";
import { FormDialog, Label, Textarea, useDebouncedValue } from "../../app/ui/index.ts";
import { KATEX_OPTIONS, type MathKind } from "./extensions.ts";

const log = createLogger("MathInput");
export const MATH_PREVIEW_DELAY_MS = 200;

export interface MathInputDialogProps {
  open: boolean;
  mode: "insert" | "edit";
  kind: MathKind;
  initialLatex: string;
  onOpenChange: (open: boolean) => void;
  onSubmit: (latex: string) => void;
}

type Preview = { html: string } | { text: string } | null;

function renderPreview(source: string, kind: MathKind): Preview {
  if (source === "") return null;
  try {
    return { html: katex.renderToString(source, { ...KATEX_OPTIONS, displayMode: kind === "block" }) };
  } catch (error) {
    log.warn("KaTeX preview render failed", error);
    return { text: source };
  }
}

export function MathInputDialog({ open, mode, kind, initialLatex, onOpenChange, onSubmit }: MathInputDialogProps) {
  const { t } = useTranslation();
  const fieldId = useId();
  const [latex, setLatex] = useState(initialLatex);
  const trimmed = latex.trim();
  const previewSource = useDebouncedValue(trimmed, MATH_PREVIEW_DELAY_MS);
  const preview = open ? renderPreview(previewSource, kind) : null;

  useEffect(() => {
    if (open) setLatex(initialLatex);
  }, [open, initialLatex]);

  const submit = () => {
    if (trimmed === "") return;
    onSubmit(trimmed);
    onOpenChange(false);
  };
  const onKeyDown = (event: KeyboardEvent<HTMLTextAreaElement>) => {
    if (event.key === "Enter" && (event.metaKey || event.ctrlKey)) {
      event.preventDefault();
      submit();
    }
  };

  return (
    <FormDialog
      open={open}
      onOpenChange={onOpenChange}
      title={mode === "edit" ? t("editor.editMath") : t("editor.insertMath")}
      description={t("editor.mathDialogDescription")}
      submitLabel={mode === "edit" ? t("common.save") : t("editor.insertMath")}
      cancelLabel={t("common.cancel")}
      submitDisabled={trimmed === ""}
      onSubmit={submit}
      contentAttributes={{ "data-math-dialog": mode }}
    >
      <div className="flex flex-col gap-2">
        <Label htmlFor={fieldId}>{t("editor.mathLatexLabel")}</Label>
        <Textarea
          id={fieldId}
          autoFocus
          rows={3}
          className="font-mono"
          placeholder={t("editor.mathLatexPlaceholder")}
          value={latex}
          onChange={(event) => setLatex(event.target.value)}
          onKeyDown={onKeyDown}
          spellCheck={false}
        />
      </div>
      <div className="flex flex-col gap-2">
        <span className="text-sm font-medium">{t("editor.mathPreviewLabel")}</span>
        <div className="vt-math-preview min-h-12 overflow-x-auto rounded-md border border-border bg-background p-3" aria-live="polite" data-math-preview="">
          {preview && "html" in preview && <div dangerouslySetInnerHTML={{ __html: preview.html }} />}
          {preview && "text" in preview && <span className="font-mono">{preview.text}</span>}
        </div>
      </div>
    </FormDialog>
  );
}
