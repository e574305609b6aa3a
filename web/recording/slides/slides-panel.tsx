// The slides panel of the audio recording page: a picker filtered to slide files, a naming
// dialog, and the converted PDF in the workspace's viewer.
import { forwardRef, useId, useImperativeHandle, useRef, useState } from "react";
import { useTranslation } from "react-i18next";
import { Button, FormDialog, Input, Label, Spinner } from "../../app/ui/index.ts";
import { DocumentPanel } from "../../session/document/document-panel.tsx";
import { SLIDE_ACCEPT, SLIDE_SIZE_LIMIT_BYTES } from "../../app/records/slides.ts";
import { renamedSlideFile, splitSlideName, type SlidesStatus } from "./convert-slides.ts";

export interface SlidesPanelProps {
  status: SlidesStatus;
  pdfUrl: string | null;
  fileName: string;
  onPickFile(file: File): void;
}

export interface SlidesPanelHandle {
  openPicker(): void;
}

const megabytes = (bytes: number) => `${(bytes / (1024 * 1024)).toFixed(1)}MB`;

export const SlidesPanel = forwardRef<SlidesPanelHandle, SlidesPanelProps>(function SlidesPanel({ status, pdfUrl, fileName, onPickFile }, ref) {
  const { t } = useTranslation();
  const inputRef = useRef<HTMLInputElement>(null);
  const nameId = useId();
  const [picked, setPicked] = useState<File | null>(null);
  const [displayName, setDisplayName] = useState("");
  const openPicker = () => inputRef.current?.click();
  useImperativeHandle(ref, () => ({ openPicker }), []);

  const choose = (
    <Button type="button" variant="outline" onClick={openPicker}>
      {t("recording.chooseSlides")}
    </Button>
  );
  const extension = picked ? splitSlideName(picked.name).extension : "";

  return (
    <div className="flex h-full min-h-0 flex-col" data-slot="slides-panel">
      <input
        ref={inputRef}
        type="file"
        accept={SLIDE_ACCEPT}
        className="hidden"
        tabIndex={-1}
        aria-hidden="true"
        data-testid="slides-file-input"
        onChange={(event) => {
          const file = event.target.files?.[0];
          event.target.value = "";
          if (!file) return;
          setPicked(file);
          setDisplayName(splitSlideName(file.name).stem);
        }}
      />
      {status === "ready" && pdfUrl ? (
        <div className="flex min-h-0 flex-1 flex-col">
          <div className="flex items-center justify-between gap-2 border-b border-border px-3 py-1.5 text-sm">
            <span className="truncate">{fileName}</span>
            <Button type="button" size="sm" variant="ghost" onClick={openPicker}>
              {t("recording.replaceSlides")}
            </Button>
          </div>
          <div className="min-h-0 flex-1">
            <DocumentPanel pdfUrl={pdfUrl} />
          </div>
        </div>
      ) : (
        <div className="flex flex-1 flex-col items-center justify-center gap-3 p-6 text-center" role="status">
          {status === "converting" ? (
            <>
              <Spinner />
              <p className="text-sm">{t("recording.convertingSlides", { name: fileName })}</p>
            </>
          ) : status === "error" ? (
            <>
              <p className="text-sm text-destructive">{t("recording.slidesError")}</p>
              {choose}
            </>
          ) : (
            <>
              <p className="font-medium">{t("recording.slidesEmptyTitle")}</p>
              <p className="text-sm text-muted-foreground">{t("recording.slidesEmptyDescription")}</p>
              {choose}
            </>
          )}
        </div>
      )}
      <FormDialog
        open={picked !== null}
        onOpenChange={(open) => {
          if (!open) setPicked(null);
        }}
        title={t("recording.slidesUploadTitle", { size: picked ? megabytes(picked.size) : "" })}
        submitLabel={t("recording.slidesAddButton")}
        cancelLabel={t("common.cancel")}
        onSubmit={() => {
          if (!picked) return;
          onPickFile(renamedSlideFile(picked, displayName));
          setPicked(null);
        }}
      >
        <div className="flex flex-col gap-2">
          <Label htmlFor={nameId}>{t("recording.slidesNameLabel")}</Label>
          <div className="flex items-center gap-2">
            <Input id={nameId} value={displayName} onChange={(event) => setDisplayName(event.target.value)} autoFocus />
            {extension && <span className="text-sm text-muted-foreground">{extension}</span>}
          </div>
          {picked && picked.size > SLIDE_SIZE_LIMIT_BYTES && (
            <p role="alert" className="text-sm text-destructive">
              {t("recording.slidesSizeWarning", { size: megabytes(picked.size) })}
            </p>
          )}
        </div>
      </FormDialog>
    </div>
  );
});
