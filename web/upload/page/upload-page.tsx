// "/upload": a picked or dropped audio, video or PDF file becomes a new session; the upload stays
// recoverable until it completed, and the transcription of a medium is followed until it is ready.
import { useNavigate } from "@tanstack/react-router";
import { ArrowLeftIcon, UploadIcon } from "lucide-react";
import { useEffect, useId, useRef, useState, type DragEvent } from "react";
import { useTranslation } from "react-i18next";
import { toast } from "sonner";
import { createLogger } from "../../app/core/logger.ts";
import { useUploadRecoveryStore } from "../../app/services/recovery-index.ts";
import { useSessionStore } from "../../app/sessions/session-store.ts";
import { Button, cn, ConfirmDialog, FormDialog, Input, Label, ProgressBar } from "../../app/ui/index.ts";
import { durationLabel, fileKindLabel, fileSizeLabel, transcriptionStatusText, type TranscriptionState } from "../file-labels.ts";
import { uploadFileWithRecovery } from "../upload-recovery.ts";
import {
  ACCEPTED_FORMATS_TEXT,
  ACCEPTED_UPLOAD_EXTENSIONS,
  DASHBOARD_DELAY_MS,
  initialFileName,
  isAcceptedUpload,
  lastExtension,
  MAX_MEDIA_SECONDS,
  MAX_NAME_LENGTH,
  measureMediaDuration,
  mediaKindOf,
  pollTranscription,
  uploadFileName,
} from "./upload-rules.ts";

const log = createLogger("UploadPage");
const STATUS_TOAST_MS = 10_000;

export interface UploadRequest {
  file: File;
  title: string;
  filename: string;
  durationMs: number | null;
  onProgress(current: number, total: number): void;
}

export function UploadPage() {
  const { t } = useTranslation();
  const upload = async (request: UploadRequest): Promise<string | null> => {
    try {
      const uploadId = await uploadFileWithRecovery(
        { file: request.file, title: request.title, filename: request.filename, durationMs: request.durationMs, onProgress: request.onProgress },
        useUploadRecoveryStore.getState(),
      );
      useSessionStore.getState().reset();
      toast.success(t("toast.fileUploaded"));
      return uploadId;
    } catch (error) {
      log.warn("File upload failed", error);
      toast.error(t("toast.fileUploadFailed"));
      return null;
    }
  };
  return <UploadView onUpload={upload} />;
}

interface Transcription {
  state: TranscriptionState;
  percent: number;
}

export function UploadView({ onUpload }: { onUpload(request: UploadRequest): Promise<string | null> }) {
  const { t } = useTranslation();
  const navigate = useNavigate();
  const inputRef = useRef<HTMLInputElement>(null);
  const titleId = useId();
  const nameId = useId();
  const [dragging, setDragging] = useState(false);
  const [file, setFile] = useState<File | null>(null);
  const [title, setTitle] = useState("");
  const [name, setName] = useState("");
  const [durationSeconds, setDurationSeconds] = useState<number | null>(null);
  const [progress, setProgress] = useState<{ current: number; total: number } | null>(null);
  const [transcription, setTranscription] = useState<Transcription | null>(null);
  const stopPolling = useRef<(() => void) | null>(null);
  const pickSequence = useRef(0);
  const goDashboard = () => void navigate({ to: "/dashboard" });

  useEffect(() => () => stopPolling.current?.(), []);

  const pick = (picked: File) => {
    const extension = lastExtension(picked.name);
    if (!isAcceptedUpload(picked.name)) {
      window.alert(t("upload.unsupportedType", { ext: extension, formats: ACCEPTED_FORMATS_TEXT }));
      return;
    }
    const mine = ++pickSequence.current;
    setFile(picked);
    setTitle("");
    setName(initialFileName(picked.name));
    setDurationSeconds(null);
    const kind = mediaKindOf(picked);
    if (!kind) return;
    void measureMediaDuration(picked, kind).then((seconds) => {
      if (mine !== pickSequence.current) return;
      setDurationSeconds(seconds);
      if (seconds !== null && seconds > MAX_MEDIA_SECONDS) toast.error(t("toast.fileTooLong"));
    });
  };

  const submit = async () => {
    if (!file || title.trim() === "") return;
    if (durationSeconds !== null && durationSeconds > MAX_MEDIA_SECONDS) {
      toast.error(t("toast.fileTooLongUpload"));
      return;
    }
    setProgress({ current: 0, total: 1 });
    const uploadId = await onUpload({
      file,
      title: title.trim(),
      filename: uploadFileName(name, file.name),
      durationMs: durationSeconds === null ? null : Math.round(durationSeconds * 1_000),
      onProgress: (current, total) => setProgress({ current, total }),
    });
    setProgress(null);
    const media = mediaKindOf(file) !== null;
    setFile(null);
    if (!uploadId || !media) {
      goDashboard();
      return;
    }
    setTranscription({ state: "transcribing", percent: 0 });
    stopPolling.current = pollTranscription({
      uploadId,
      onPollFailed: (error) => log.warn("Transcription status check failed", error),
      onUpdate: (update) => {
        if (update.state === "transcribing") setTranscription({ state: "transcribing", percent: update.percent });
        else setTranscription({ state: update.state, percent: 100 });
        if (update.state === "complete") {
          toast.success(t("toast.transcriptionComplete"));
          setTimeout(goDashboard, DASHBOARD_DELAY_MS);
        } else if (update.state === "unknown") {
          toast.error(t("toast.transcriptionStatusUnavailable"), { duration: STATUS_TOAST_MS });
        }
      },
    });
  };

  const onDrop = (event: DragEvent) => {
    event.preventDefault();
    setDragging(false);
    const dropped = event.dataTransfer.files?.[0];
    if (dropped) pick(dropped);
  };

  const uploading = progress !== null;
  const percent = progress ? Math.round((progress.current / Math.max(1, progress.total)) * 100) : 0;
  const partText = progress && progress.total > 0 && progress.current >= progress.total ? t("upload.finalising") : t("upload.uploadingPart", { current: Math.min((progress?.current ?? 0) + 1, progress?.total ?? 1), total: progress?.total ?? 1 });

  return (
    <div className="mx-auto flex w-full max-w-3xl flex-col gap-6 p-6">
      <header className="flex items-center gap-3">
        <Button type="button" variant="ghost" size="sm" onClick={goDashboard}>
          <ArrowLeftIcon aria-hidden />
          {t("common.back")}
        </Button>
        <h1 className="font-heading text-2xl font-semibold">{t("upload.sessionTitle")}</h1>
      </header>
      <div
        data-tour="upload-drop-zone"
        data-dragging={dragging || undefined}
        onDragOver={(event) => {
          event.preventDefault();
          setDragging(true);
        }}
        onDragLeave={() => setDragging(false)}
        onDrop={onDrop}
        className={cn("flex flex-col items-center gap-3 rounded-xl border-2 border-dashed border-border p-10 text-center", dragging && "border-primary bg-accent")}
      >
        <UploadIcon aria-hidden className="size-8 text-muted-foreground" />
        <p className="font-medium">{t("upload.dropZoneTitle")}</p>
        <p className="text-sm text-muted-foreground">{t("upload.dropZoneDescription")}</p>
        <Button type="button" onClick={() => inputRef.current?.click()}>
          {t("upload.chooseFile")}
        </Button>
        <p className="text-xs text-muted-foreground">{t("upload.supportedFormats", { formats: ACCEPTED_FORMATS_TEXT })}</p>
        <input
          ref={inputRef}
          type="file"
          className="hidden"
          tabIndex={-1}
          aria-hidden="true"
          data-testid="upload-file-input"
          accept={ACCEPTED_UPLOAD_EXTENSIONS.join(",")}
          onChange={(event) => {
            const picked = event.target.files?.[0];
            event.target.value = "";
            if (picked) pick(picked);
          }}
        />
      </div>

      <FormDialog
        open={file !== null && !uploading}
        onOpenChange={(open) => {
          if (!open && !uploading) setFile(null);
        }}
        title={t("upload.sessionTitle")}
        description={t("upload.disclaimer")}
        submitLabel={t("upload.upload")}
        cancelLabel={t("common.cancel")}
        submitDisabled={title.trim() === ""}
        onSubmit={() => void submit()}
      >
        {file && (
          <div className="flex flex-col gap-4">
            <p className="text-sm text-muted-foreground" data-slot="upload-file-facts">
              {fileKindLabel(file.type || mimeOfExtension(file.name))} · {lastExtension(file.name).slice(1)} · {fileSizeLabel(file.size)}
              {durationSeconds !== null && ` · ${durationLabel(durationSeconds)}`}
            </p>
            <div className="flex flex-col gap-2">
              <Label htmlFor={nameId}>{t("upload.fileName")}</Label>
              <div className="flex items-center gap-2">
                <Input id={nameId} value={name} placeholder={t("upload.fileNamePlaceholder")} onChange={(event) => event.target.value.length <= MAX_NAME_LENGTH && setName(event.target.value)} />
                <span className="text-sm text-muted-foreground">{lastExtension(file.name)}</span>
              </div>
            </div>
            <div className="flex flex-col gap-2">
              <Label htmlFor={titleId}>{t("upload.sessionTitleLabel")}</Label>
              <Input id={titleId} required value={title} placeholder={t("upload.sessionTitlePlaceholder")} onChange={(event) => event.target.value.length <= MAX_NAME_LENGTH && setTitle(event.target.value)} autoFocus />
              <span className="text-xs text-muted-foreground">{t("common.charactersUsed", { count: title.length, max: MAX_NAME_LENGTH })}</span>
            </div>
          </div>
        )}
      </FormDialog>

      <ConfirmDialog open={uploading} onOpenChange={() => undefined} loading title={t("upload.hangTight")} description={`${t("upload.uploading")} ${t("upload.keepOpen")}`} cancelLabel={null}>
        <ProgressBar value={percent} valueText={t("recovery.uploadingPercent", { percent })} label={t("recovery.uploadProgress")} />
        <p className="text-sm" aria-live="polite">
          {partText}
        </p>
      </ConfirmDialog>

      <ConfirmDialog
        open={transcription !== null}
        onOpenChange={(open) => {
          if (open) return;
          stopPolling.current?.();
          setTranscription(null);
        }}
        title={t("upload.transcribing")}
        description={t("upload.transcribeClose")}
        cancelLabel={t("common.close")}
        confirmLabel={t("upload.goToDashboard")}
        onConfirm={goDashboard}
      >
        {transcription && (
          <p role="status" className="text-sm font-medium">
            {transcriptionStatusText(t, transcription.state, transcription.percent)}
          </p>
        )}
      </ConfirmDialog>
    </div>
  );
}

const EXTENSION_TYPES: Record<string, string> = { ".mp3": "audio/mpeg", ".wav": "audio/wav", ".m4a": "audio/mp4", ".pdf": "application/pdf", ".mp4": "video/mp4", ".webm": "video/webm", ".avi": "video/x-msvideo" };
const mimeOfExtension = (name: string) => EXTENSION_TYPES[lastExtension(name)] ?? "";
