// The information button beside the session title: a popover with the session's details and its
// supplementary materials, and the dialog that adds to them.
import { InfoIcon, UploadIcon } from "lucide-react";
import { useEffect, useState } from "react";
import { useTranslation } from "react-i18next";
import type { SessionDetailUpload } from "../../app/records/session-detail.ts";
import { Button, formatDateTime, Popover, PopoverContent, PopoverTrigger, Tooltip, TooltipContent, TooltipTrigger, useDateFormat } from "../../app/ui/index.ts";
import { SUPPLEMENTARY_LIMIT, type UploadProgress } from "../supplementary/add-files.ts";
import { SupplementaryFileRow, useSupplementaryActions } from "../supplementary/file-actions.tsx";
import { SupplementaryDialog, type SupplementaryEntry } from "../supplementary/supplementary-dialog.tsx";
import { formatDetailDuration, SUPPLEMENTARY_TYPE } from "./detail-values.ts";

/** What the page does with a session's supplementary files; each change reloads the session. */
export interface SupplementActions {
  upload(sessionId: string, file: File, onProgress: UploadProgress): Promise<unknown>;
  delete(sessionId: string, uploadId: string): Promise<void>;
  /** The file's download address. */
  download(uploadId: string): Promise<string>;
}

export interface SessionDetailsProps {
  sessionId: string;
  sessionTitle: string;
  isVideo: boolean;
  createdAt: string | null;
  updatedAt: string | null;
  duration: number | null;
  speakerCount: number | null;
  uploads: readonly SessionDetailUpload[];
  /** True in note-taker and read-only mode: files can be downloaded only. */
  hideSupplementaryActions: boolean;
  supplements: SupplementActions;
}

const UNTITLED = "Untitled";
const CLOCK_MS = 30_000;

/** Redraws every 30 s while shown, so times stay current. */
function useClock(active: boolean): void {
  const [, setTick] = useState(0);
  useEffect(() => {
    if (!active) return;
    const timer = setInterval(() => setTick((tick) => tick + 1), CLOCK_MS);
    return () => clearInterval(timer);
  }, [active]);
}

function entryOf(upload: SessionDetailUpload, sessionId: string): SupplementaryEntry {
  return {
    id: upload.id,
    sessionId,
    filename: upload.title || UNTITLED,
    mimeType: upload.mimeType,
    sizeBytes: upload.fileSize,
    duration: upload.duration,
    status: upload.status,
    createdAt: upload.createdAt,
    updatedAt: null,
  };
}

export function SessionDetails(props: SessionDetailsProps) {
  const { t } = useTranslation();
  const dateFormat = useDateFormat();
  const [open, setOpen] = useState(false);
  const [dialogOpen, setDialogOpen] = useState(false);
  useClock(open);
  const { sessionId, supplements, hideSupplementaryActions } = props;
  const files = props.uploads.filter((upload) => upload.type === SUPPLEMENTARY_TYPE);
  const actions = useSupplementaryActions(supplements.download, (uploadId) => supplements.delete(sessionId, uploadId));

  const duration = formatDetailDuration(props.duration);
  const rows: [string, string][] = [[t("session.sessionType"), props.isVideo ? t("session.video") : t("session.audioRecording")]];
  if (props.updatedAt) rows.push([t("session.lastModified"), formatDateTime(props.updatedAt, dateFormat)]);
  if (props.createdAt) rows.push([t("dashboard.created"), formatDateTime(props.createdAt, dateFormat)]);
  if (duration) rows.push([t("session.duration"), duration]);
  if (props.speakerCount) rows.push([t("session.speakers"), t("session.speakersIdentified", { count: props.speakerCount })]);

  return (
    <>
      <Popover open={open} onOpenChange={setOpen}>
        <Tooltip open={open ? false : undefined}>
          <TooltipTrigger asChild>
            <PopoverTrigger asChild>
              <Button variant="ghost" size="icon-sm" data-tour="session-details" aria-label={t("session.showDetails")}>
                <InfoIcon aria-hidden />
              </Button>
            </PopoverTrigger>
          </TooltipTrigger>
          <TooltipContent>{t("session.showDetails")}</TooltipContent>
        </Tooltip>
        <PopoverContent align="start" collisionPadding={8} className="flex max-h-[70vh] w-[26rem] max-w-[calc(100vw-1rem)] flex-col gap-3 overflow-y-auto" aria-labelledby="session-details-heading">
          <div className="flex items-center justify-between gap-2">
            <h2 id="session-details-heading" className="text-sm font-semibold">
              {t("session.details")}
            </h2>
            <Button variant="ghost" size="sm" onClick={() => setOpen(false)}>
              {t("common.close")}
            </Button>
          </div>
          <dl className="grid grid-cols-[auto_1fr] gap-x-3 gap-y-1 text-sm">
            {rows.map(([label, value]) => (
              <div key={label} className="contents">
                <dt className="text-muted-foreground">{label}</dt>
                <dd className="min-w-0 text-right">{value}</dd>
              </div>
            ))}
          </dl>
          <section className="flex flex-col gap-2 border-t border-border pt-3">
            <div className="flex items-center justify-between gap-2">
              <h3 className="text-sm font-semibold">
                {t("supplementary.title")} ({files.length}/{SUPPLEMENTARY_LIMIT})
              </h3>
              {!hideSupplementaryActions && (
                <Button size="sm" variant="outline" onClick={() => setDialogOpen(true)}>
                  <UploadIcon aria-hidden />
                  {t("dashboard.upload")}
                </Button>
              )}
            </div>
            {files.length > 0 && (
              <ul className="flex flex-col gap-1.5">
                {files.map((file) => (
                  <SupplementaryFileRow
                    key={file.id}
                    id={file.id}
                    name={file.title || UNTITLED}
                    mimeType={file.mimeType}
                    sizeBytes={file.fileSize}
                    detail={file.createdAt ? formatDateTime(file.createdAt, dateFormat) : undefined}
                    actions={actions}
                    canDelete={!hideSupplementaryActions}
                  />
                ))}
              </ul>
            )}
          </section>
        </PopoverContent>
      </Popover>
      {!hideSupplementaryActions && (
        <SupplementaryDialog
          open={dialogOpen}
          onOpenChange={setDialogOpen}
          sessionId={sessionId}
          sessionTitle={props.sessionTitle}
          existingUploads={files.map((upload) => entryOf(upload, sessionId))}
          onUpload={supplements.upload}
          onDelete={supplements.delete}
          onDownload={supplements.download}
        />
      )}
    </>
  );
}
