// Downloading and deleting one supplementary file, shared by the dialog and the details popover:
// several deletes may run at once, each file's button waiting for its own.
import { DownloadIcon, Trash2Icon } from "lucide-react";
import { useCallback, useState } from "react";
import { useTranslation } from "react-i18next";
import { toast } from "sonner";
import { createLogger } from "../../app/core/logger.ts";
import { Button, Spinner } from "../../app/ui/index.ts";
import { fileTypeBadge, formatFileSize } from "../../upload/file-labels.ts";
import { saveErrorKey, saveUrl } from "../export/index.ts";

const log = createLogger("SupplementaryFiles");

export interface SupplementaryActions {
  deleting: ReadonlySet<string>;
  download(uploadId: string, fileName: string): Promise<void>;
  remove(uploadId: string): Promise<void>;
}

export function useSupplementaryActions(onDownload: (uploadId: string) => Promise<string>, onDelete: (uploadId: string) => Promise<void>): SupplementaryActions {
  const { t } = useTranslation();
  const [deleting, setDeleting] = useState<ReadonlySet<string>>(new Set());
  const mark = (uploadId: string, on: boolean) =>
    setDeleting((current) => {
      const next = new Set(current);
      if (on) next.add(uploadId);
      else next.delete(uploadId);
      return next;
    });
  const download = useCallback(
    async (uploadId: string, fileName: string) => {
      try {
        await saveUrl(await onDownload(uploadId), fileName);
      } catch (error) {
        log.warn("Failed to download supplementary file", error);
        toast.error(t(saveErrorKey(error, "supplementary.downloadFailed")));
      }
    },
    [onDownload, t],
  );
  const remove = useCallback(
    async (uploadId: string) => {
      mark(uploadId, true);
      try {
        await onDelete(uploadId);
        toast.success(t("supplementary.deleted"));
      } catch (error) {
        log.warn("Failed to delete supplementary file", error);
        toast.error(t("supplementary.deleteFailed"));
      } finally {
        mark(uploadId, false);
      }
    },
    [onDelete, t],
  );
  return { deleting, download, remove };
}

export interface FileRowProps {
  id: string;
  name: string;
  mimeType: string;
  sizeBytes: number | null;
  /** Shown after the size (the popover gives the upload time). */
  detail?: string;
  actions: SupplementaryActions;
  canDelete: boolean;
}

export function SupplementaryFileRow({ id, name, mimeType, sizeBytes, detail, actions, canDelete }: FileRowProps) {
  const { t } = useTranslation();
  const deleting = actions.deleting.has(id);
  return (
    <li className="flex min-w-0 items-center gap-2 rounded-lg border border-border px-2 py-1.5" data-testid="supplementary-file">
      <span className="w-10 shrink-0 rounded bg-muted px-1 py-0.5 text-center text-[0.65rem] font-semibold tracking-wide text-muted-foreground">{fileTypeBadge(mimeType)}</span>
      <span className="min-w-0 flex-1">
        <span className="block truncate text-sm font-medium" title={name}>
          {name}
        </span>
        <span className="block truncate text-xs text-muted-foreground">
          {formatFileSize(sizeBytes)}
          {detail ? ` · ${detail}` : ""}
        </span>
      </span>
      <Button variant="ghost" size="icon-sm" aria-label={`${t("supplementary.download")} ${name}`} title={t("supplementary.download")} onClick={() => void actions.download(id, name)}>
        <DownloadIcon aria-hidden />
      </Button>
      {canDelete && (
        <Button
          variant="ghost"
          size="icon-sm"
          aria-label={`${t("supplementary.delete")} ${name}`}
          title={t("supplementary.delete")}
          disabled={deleting}
          aria-busy={deleting || undefined}
          onClick={() => void actions.remove(id)}
        >
          {deleting ? <Spinner className="size-3.5" /> : <Trash2Icon aria-hidden />}
        </Button>
      )}
    </li>
  );
}
