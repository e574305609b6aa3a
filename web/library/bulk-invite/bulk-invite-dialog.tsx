// Invites up to 15 people from a spreadsheet: the template, a file chosen or dropped, a preview
// with row errors, one invitation request, and the outcome per person and of the welcome e-mails.
import { AlertTriangleIcon, CheckCircle2Icon, FileSpreadsheetIcon, XCircleIcon } from "lucide-react";
import { useEffect, useRef, useState, type DragEvent } from "react";
import { useTranslation } from "react-i18next";
import { toast } from "sonner";
import { createLogger } from "../../app/core/logger.ts";
import { Button, cn, ConfirmDialog, Spinner, Table, TableBody, TableCell, TableHead, TableHeader, TableRow } from "../../app/ui/index.ts";
import type { InviteOutcome, StudentRecord, WelcomeEmailsOutcome } from "../folders/access-records.ts";
import type { InviteFunction } from "../sharing/access-functions.ts";
import { readSpreadsheet, type WorkbookParser } from "./read-spreadsheet.ts";
import { BULK_INVITE_MAX_ROWS, ROW_ERROR_KEYS, type ParsedRow } from "./rows.ts";
import { saveTemplate } from "./template.ts";
import { saveErrorKey } from "../../session/export/use-export-runner.ts";

const log = createLogger("BulkInviteDialog");

type Step = "upload" | "preview" | "results";

export interface BulkInviteDialogProps {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  invite: InviteFunction;
  onStudentsAdded: (students: StudentRecord[]) => void;
  /** Where the template goes; the browser's download when not given. */
  saveFile?: (blob: Blob, name: string) => void | Promise<void>;
  /** Where files are parsed; a worker when not given. */
  parse?: WorkbookParser;
}

const SENT: WelcomeEmailsOutcome = { status: "sent" };

export function BulkInviteDialog({ open, onOpenChange, invite, onStudentsAdded, saveFile, parse }: BulkInviteDialogProps) {
  const { t } = useTranslation();
  const [step, setStep] = useState<Step>("upload");
  const [rows, setRows] = useState<ParsedRow[]>([]);
  const [results, setResults] = useState<InviteOutcome[]>([]);
  const [welcome, setWelcome] = useState<WelcomeEmailsOutcome>(SENT);
  const [sending, setSending] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [dragOver, setDragOver] = useState(false);
  const chooser = useRef<HTMLInputElement>(null);
  const heading = useRef<HTMLHeadingElement>(null);
  const reads = useRef(0);

  const reset = () => {
    reads.current += 1;
    setStep("upload");
    setRows([]);
    setResults([]);
    setWelcome(SENT);
    setSending(false);
    setError(null);
    setDragOver(false);
  };

  useEffect(() => {
    if (step === "results") heading.current?.focus();
  }, [step]);

  const close = () => {
    reset();
    onOpenChange(false);
  };

  const downloadTemplate = async () => {
    try {
      await saveTemplate(saveFile);
    } catch (failure) {
      log.warn("Failed to save the bulk-invite template", failure);
      toast.error(t(saveErrorKey(failure, "folder.share.bulkInviteTemplateError")));
    }
  };

  const take = async (file: File | undefined) => {
    if (!file) return;
    setError(null);
    const read = ++reads.current;
    const outcome = await readSpreadsheet(file, parse);
    if (read !== reads.current) return;
    if (outcome.kind === "parseError") setError(t("folder.share.bulkInviteParseError"));
    else if (outcome.kind === "empty") setError(t("folder.share.bulkInviteParseEmpty"));
    else if (outcome.kind === "tooMany") setError(t("folder.share.bulkInviteTooManyRows", { max: BULK_INVITE_MAX_ROWS }));
    else {
      setRows(outcome.rows);
      setStep("preview");
    }
  };

  const valid = rows.filter((row) => row.errors.length === 0);
  const skipped = rows.length - valid.length;

  const send = async () => {
    if (valid.length === 0 || sending) return;
    setSending(true);
    try {
      const answer = await invite({ students: valid.map(({ email, firstName, lastName }) => ({ email, firstName, lastName })) });
      setResults(answer.results);
      setWelcome(answer.welcomeEmails);
      const added = answer.results.flatMap((result) => (result.status === "invited" ? [result.student] : []));
      if (added.length > 0) onStudentsAdded(added);
      setStep("results");
    } catch (failure) {
      log.warn("Failed to send bulk invitations", failure);
      toast.error(t("folder.share.inviteError"));
    } finally {
      setSending(false);
    }
  };

  const onDrop = (event: DragEvent) => {
    event.preventDefault();
    setDragOver(false);
    void take(event.dataTransfer.files[0]);
  };

  const invited = results.filter((result) => result.status === "invited").length;

  return (
    <ConfirmDialog
      open={open}
      onOpenChange={(next) => (next ? onOpenChange(true) : close())}
      title={t("folder.share.bulkInviteTitle")}
      description={step === "upload" ? t("folder.share.bulkInviteStep1Description") : undefined}
      loading={sending}
      cancelLabel={null}
      maxWidth={step === "upload" ? "512px" : "680px"}
      contentAttributes={{ "data-step": step }}
    >
      {step === "upload" && (
        <div className="flex flex-col gap-4">
          <Button type="button" variant="link" className="self-start px-0" onClick={() => void downloadTemplate()}>
            {t("folder.share.bulkInviteDownloadTemplate")}
          </Button>
          <div
            data-testid="bulk-invite-dropzone"
            data-drag-over={dragOver || undefined}
            onDragOver={(event) => {
              if (!event.dataTransfer.types.includes("Files")) return;
              event.preventDefault();
              setDragOver(true);
            }}
            onDragLeave={() => setDragOver(false)}
            onDrop={onDrop}
            className={cn("flex flex-col items-center gap-2 rounded-lg border-2 border-dashed px-4 py-8 text-center text-sm transition-colors", dragOver ? "border-primary bg-accent" : "border-border")}
          >
            <FileSpreadsheetIcon aria-hidden className="size-8 text-muted-foreground" />
            <p className="text-muted-foreground">{t("folder.share.bulkInviteDropzoneText")}</p>
            <Button type="button" variant="outline" size="sm" onClick={() => chooser.current?.click()}>
              {t("folder.share.bulkInviteBrowse")}
            </Button>
            <input
              ref={chooser}
              type="file"
              accept=".xlsx,.xls"
              className="sr-only"
              tabIndex={-1}
              aria-label={t("folder.share.bulkInviteUploadLabel")}
              onChange={(event) => {
                const file = event.target.files?.[0];
                event.target.value = "";
                void take(file);
              }}
            />
          </div>
          {error && (
            <p role="alert" className="text-sm text-destructive">
              {error}
            </p>
          )}
        </div>
      )}

      {step === "preview" && (
        <div className="flex min-h-0 flex-col gap-3">
          <p className="flex flex-wrap items-center gap-3 text-sm" role="status">
            <span className="font-medium">{t("folder.share.bulkInvitePreviewCount", { count: valid.length })}</span>
            {skipped > 0 && (
              <span className="inline-flex items-center gap-1 text-status-warning-foreground">
                <AlertTriangleIcon aria-hidden className="size-4" />
                {t("folder.share.bulkInviteSkippedCount", { count: skipped })}
              </span>
            )}
          </p>
          <div className="max-h-72 overflow-auto rounded-md border border-border">
            <Table className="text-xs">
              <TableHeader>
                <TableRow className={cn(STACKED_ROW, "max-sm:[&>th]:h-auto max-sm:[&>th]:py-1.5")}>
                  <TableHead className="w-10">#</TableHead>
                  <TableHead>{t("folder.share.inviteFirstName")}</TableHead>
                  <TableHead>{t("folder.share.inviteLastName")}</TableHead>
                  <TableHead className={cn(STACKED_EMAIL, "max-sm:pt-0")}>{t("folder.share.inviteEmail")}</TableHead>
                  <TableHead className={cn("w-9", STACKED_SIGN)}>
                    <span className="sr-only">{t("folder.share.bulkInviteResultStatus")}</span>
                  </TableHead>
                </TableRow>
              </TableHeader>
              <TableBody>
                {rows.map((row) => (
                  <PreviewRow key={row.rowIndex} row={row} />
                ))}
              </TableBody>
            </Table>
          </div>
          {skipped > 0 && <p className="text-xs text-muted-foreground">{t("folder.share.bulkInviteSkippedNote")}</p>}
          <div className="flex flex-col-reverse gap-2 sm:flex-row sm:justify-end">
            <Button type="button" variant="outline" size="lg" disabled={sending} onClick={() => setStep("upload")}>
              {t("folder.share.cancel")}
            </Button>
            <Button type="button" size="lg" disabled={sending || valid.length === 0} aria-busy={sending || undefined} onClick={() => void send()}>
              {sending && <Spinner className="size-4 text-current" />}
              {sending ? t("folder.share.bulkInviteSending") : t("folder.share.bulkInviteSend", { count: valid.length })}
            </Button>
          </div>
        </div>
      )}

      {step === "results" && (
        <div className="flex min-h-0 flex-col gap-3">
          <h3 ref={heading} tabIndex={-1} className="font-heading text-base font-semibold outline-none">
            {t("folder.share.bulkInviteSuccessCount", { count: invited })}
          </h3>
          {welcome.status === "failed" && (
            <p role="alert" className="rounded-md border border-destructive/40 bg-destructive/10 px-3 py-2 text-sm text-destructive">
              {t("folder.share.bulkInviteWelcomeEmailFailed")}
            </p>
          )}
          {welcome.status === "partial" && (
            <p role="status" className="rounded-md border border-status-warning-border bg-status-warning-subtle px-3 py-2 text-sm text-status-warning-foreground">
              {t("folder.share.bulkInviteWelcomeEmailPartial", { count: welcome.skipped })}
            </p>
          )}
          {invited > 0 && <p className="text-sm text-muted-foreground">{t("folder.share.bulkInvitePendingGrantHint", { count: invited })}</p>}
          <div className="max-h-72 overflow-auto rounded-md border border-border">
            <Table className="text-xs">
              <TableHeader>
                <TableRow>
                  <TableHead>{t("folder.share.inviteEmail")}</TableHead>
                  <TableHead className="max-sm:whitespace-normal">{t("folder.share.bulkInviteResultStatus")}</TableHead>
                  <TableHead className="w-9">
                    <span className="sr-only">{t("folder.share.bulkInviteResultStatus")}</span>
                  </TableHead>
                </TableRow>
              </TableHeader>
              <TableBody>
                {results.map((result, index) => (
                  <ResultRow key={`${result.email}-${index}`} result={result} />
                ))}
              </TableBody>
            </Table>
          </div>
          <div className="flex justify-end">
            <Button type="button" size="lg" onClick={close}>
              {invited > 0 ? t("folder.share.bulkInviteContinue") : t("folder.share.bulkInviteDone")}
            </Button>
          </div>
        </div>
      )}
    </ConfirmDialog>
  );
}

// Below the small breakpoint a preview row stacks: the number, both names and the sign on one
// line, the e-mail address under the names, and long values wrap rather than hide, so a narrow
// window never scrolls sideways.
// The outer tracks are the widths of the number and sign columns, so nothing sticks out.
const STACKED_ROW = "max-sm:grid max-sm:grid-cols-[2.5rem_minmax(0,1fr)_minmax(0,1fr)_2.25rem]";
const STACKED_EMAIL = "max-sm:col-span-2 max-sm:col-start-2 max-sm:row-start-2";
const STACKED_SIGN = "max-sm:col-start-4 max-sm:row-start-1";
const WRAP_NARROW = "max-sm:whitespace-normal max-sm:wrap-anywhere";

function Cell({ value, marked, className }: { value: string; marked: boolean; className?: string }) {
  return (
    <TableCell title={value || undefined} className={cn("max-w-40 truncate max-sm:max-w-none", WRAP_NARROW, marked && "text-destructive", className)}>
      {value === "" ? <span className="text-destructive">—</span> : value}
    </TableCell>
  );
}

function PreviewRow({ row }: { row: ParsedRow }) {
  const { t } = useTranslation();
  const faulty = row.errors.length > 0;
  const emailMarked = row.errors.includes("invalidEmail") || row.errors.includes("duplicateEmail");
  const label = row.errors.map((code) => t(ROW_ERROR_KEYS[code])).join(", ");
  return (
    <TableRow data-row-error={faulty || undefined} className={cn(STACKED_ROW, faulty && "bg-destructive/10")}>
      <TableCell className="tabular-nums text-muted-foreground">{row.rowIndex}</TableCell>
      <Cell value={row.firstName} marked={row.errors.includes("firstNameMissing")} />
      <Cell value={row.lastName} marked={row.errors.includes("lastNameMissing")} />
      <Cell value={row.email} marked={emailMarked} className={cn(STACKED_EMAIL, "max-sm:pt-0")} />
      <TableCell className={cn("px-1", STACKED_SIGN)}>
        {faulty && (
          <span role="img" aria-label={label} title={label} className="inline-flex text-status-warning-foreground">
            <AlertTriangleIcon aria-hidden className="size-4" />
          </span>
        )}
      </TableCell>
    </TableRow>
  );
}

const RESULT_LOOKS = {
  invited: { key: "folder.share.bulkInviteResultInvited", Icon: CheckCircle2Icon, tone: "text-status-success-foreground" },
  already_in_org: { key: "folder.share.bulkInviteResultAlreadyInOrg", Icon: CheckCircle2Icon, tone: "text-status-success-foreground" },
  error: { key: "folder.share.bulkInviteResultError", Icon: XCircleIcon, tone: "text-destructive" },
  unknown: { key: "folder.share.bulkInviteResultUnknown", Icon: AlertTriangleIcon, tone: "text-status-warning-foreground" },
} as const;

function ResultRow({ result }: { result: InviteOutcome }) {
  const { t } = useTranslation();
  const look = RESULT_LOOKS[result.status];
  return (
    <TableRow data-status={result.status}>
      <TableCell title={result.email} className={cn("max-w-60 truncate max-sm:max-w-none", WRAP_NARROW)}>
        {result.email}
      </TableCell>
      {/* Between words only: the address is what gives way. */}
      <TableCell className="max-sm:whitespace-normal">{t(look.key)}</TableCell>
      <TableCell className="px-1">
        <look.Icon aria-hidden className={cn("size-4", look.tone)} />
      </TableCell>
    </TableRow>
  );
}
