// The supplementary materials of one session: a drop zone (and a chooser) that adds files up to
// the limit, and the list of files held with download and delete.
import { UploadIcon } from "lucide-react";
import { useRef, useState, type DragEvent } from "react";
import { useTranslation } from "react-i18next";
import { toast } from "sonner";
import { createLogger } from "../../app/core/logger.ts";
import { Button, cn, Dialog, DialogContent, DialogDescription, DialogHeader, DialogTitle } from "../../app/ui/index.ts";
import { convertHeicToJpeg, isHeicFile } from "../../upload/heic.ts";
import { addSupplementaryFiles, isMediaFile, SUPPLEMENTARY_LIMIT, type AddFilesSteps, type UploadProgress } from "./add-files.ts";
import { SupplementaryFileRow, useSupplementaryActions } from "./file-actions.tsx";

const log = createLogger("SupplementaryDialog");

export interface SupplementaryEntry {
  id: string;
  sessionId: string;
  filename: string;
  mimeType: string;
  sizeBytes: number | null;
  duration: number | null;
  status: string;
  createdAt: string | null;
  updatedAt: string | null;
}

export interface SupplementaryDialogProps {
  open: boolean;
  onOpenChange(open: boolean): void;
  sessionId: string | null;
  sessionTitle: string;
  existingUploads: readonly SupplementaryEntry[];
  onUpload(sessionId: string, file: File, onProgress: UploadProgress): Promise<unknown>;
  onDelete(sessionId: string, uploadId: string): Promise<void>;
  onDownload(uploadId: string): Promise<string>;
}

export function SupplementaryDialog({ open, onOpenChange, sessionId, sessionTitle, existingUploads, onUpload, onDelete, onDownload }: SupplementaryDialogProps) {
  const { t } = useTranslation();
  const chooser = useRef<HTMLInputElement>(null);
  const [dragOver, setDragOver] = useState(false);
  const [uploading, setUploading] = useState(false);
  const [progress, setProgress] = useState<{ current: number; total: number } | null>(null);
  const files = existingUploads.filter((upload) => !isMediaFile({ type: upload.mimeType }));
  const remaining = Math.max(0, SUPPLEMENTARY_LIMIT - files.length);
  const atLimit = remaining === 0;

  const actions = useSupplementaryActions(onDownload, async (uploadId) => {
    if (!sessionId) throw new Error("SupplementaryDialog: handleDelete called with no sessionId");
    await onDelete(sessionId, uploadId);
  });

  const handleFiles = async (chosen: File[]) => {
    if (!sessionId) throw new Error("SupplementaryDialog: handleFiles called with no sessionId");
    if (chosen.length === 0 || uploading) return;
    setUploading(true);
    let converting: string | number | undefined;
    const notify: AddFilesSteps["notify"] = ({ kind, name, error }) => {
      switch (kind) {
        case "limit":
          toast.error(t("supplementary.limitReached"));
          break;
        case "blocked":
          toast.error(t("supplementary.blockedType"));
          break;
        case "converting":
          converting = toast.loading(t("toast.convertingPhoto"));
          break;
        case "converted":
          toast.dismiss(converting);
          break;
        case "uploaded":
          toast.success(t("supplementary.uploaded", { name }));
          break;
        case "failed":
          log.error("Failed to upload supplementary file", error);
          toast.error(t("supplementary.uploadFailed", { name }));
          break;
      }
    };
    try {
      await addSupplementaryFiles(chosen, {
        held: files.length,
        upload: async (file, onProgress) => {
          setProgress(null);
          await onUpload(sessionId, file, onProgress);
        },
        isHeic: isHeicFile,
        convertHeic: convertHeicToJpeg,
        onProgress: (current, total) => setProgress({ current, total }),
        notify,
      });
    } finally {
      setUploading(false);
      setProgress(null);
    }
  };

  const onDragOver = (event: DragEvent) => {
    event.preventDefault();
    if (!atLimit && !uploading) setDragOver(true);
  };
  const onDrop = (event: DragEvent) => {
    event.preventDefault();
    setDragOver(false);
    if (atLimit || uploading) return;
    void handleFiles([...event.dataTransfer.files]);
  };

  const status = uploading
    ? progress
      ? t("supplementary.uploadingPart", { current: progress.current, total: progress.total })
      : t("supplementary.uploading")
    : atLimit
      ? t("supplementary.limitReached")
      : t("supplementary.dropZone");

  return (
    <Dialog open={open} onOpenChange={onOpenChange}>
      <DialogContent showCloseButton className="sm:max-w-lg">
        <DialogHeader>
          <DialogTitle>{t("supplementary.title")}</DialogTitle>
          <DialogDescription className="truncate">{sessionTitle}</DialogDescription>
        </DialogHeader>
        <div
          data-testid="supplementary-drop-zone"
          data-drag-over={dragOver || undefined}
          onDragOver={onDragOver}
          onDragEnter={onDragOver}
          onDragLeave={() => setDragOver(false)}
          onDrop={onDrop}
          className={cn(
            "flex flex-col items-center gap-2 rounded-xl border-2 border-dashed border-border p-6 text-center transition-colors",
            dragOver && "border-primary bg-accent",
            atLimit && "opacity-60",
          )}
        >
          <UploadIcon aria-hidden className="size-6 text-muted-foreground" />
          <p className="text-sm font-medium" role="status">
            {status}
          </p>
          <p className="text-xs text-muted-foreground">{t("supplementary.remaining", { count: remaining })}</p>
          {!atLimit && (
            <Button size="sm" variant="outline" disabled={uploading} onClick={() => chooser.current?.click()}>
              {t("supplementary.chooseFile")}
            </Button>
          )}
          <input
            ref={chooser}
            type="file"
            tabIndex={-1}
            className="sr-only"
            aria-label={t("supplementary.selectFile")}
            onChange={(event) => {
              const file = event.target.files?.[0];
              event.target.value = "";
              if (file) void handleFiles([file]);
            }}
          />
        </div>
        {files.length > 0 && (
          <section className="flex min-h-0 flex-col gap-2">
            <h3 className="text-sm font-semibold">
              {t("supplementary.files")} ({files.length}/{SUPPLEMENTARY_LIMIT})
            </h3>
            <ul className="flex flex-col gap-1.5">
              {files.map((file) => (
                <SupplementaryFileRow key={file.id} id={file.id} name={file.filename} mimeType={file.mimeType} sizeBytes={file.sizeBytes} actions={actions} canDelete />
              ))}
            </ul>
          </section>
        )}
      </DialogContent>
    </Dialog>
  );
}
