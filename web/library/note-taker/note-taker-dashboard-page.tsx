// The note-taker's home: the assigned sessions, the live caption sessions with their guest links
// and recordings waiting on this device, and opening a session by its id.
import { useNavigate } from "@tanstack/react-router";
import { AlertCircleIcon, ChevronDownIcon, Loader2Icon, UploadIcon } from "lucide-react";
import { useEffect, useMemo, useRef, useState, type ReactNode } from "react";
import { useTranslation } from "react-i18next";
import { toast } from "sonner";
import { apiJson } from "../../app/api/index.ts";
import { appConfig } from "../../app/core/app-config.ts";
import { createLogger } from "../../app/core/logger.ts";
import { useUploadRecoveryStore } from "../../app/services/recovery-index.ts";
import { listAssignedSessions, listNoteTakerSessions } from "../../app/sessions/note-taker-api.ts";
import { Button, cn, formatDateTime, formatDurationSeconds, Input, TableCell, TableRow, Tooltip, TooltipContent, TooltipProvider, TooltipTrigger } from "../../app/ui/index.ts";
import { CopyLinkButton, guestLink, isSessionUuid } from "../../captioning/pages/index.ts";
import { EmptyState, LibrarySection, MediaIcon, mediaKind, nextSort, PaginationFooter, shownDuration, UNSORTED, useRowKeyboard, clientSort, timeOf, type Column, type SortState } from "../tables/index.ts";
import { filterAssigned, liveSessionRows, liveSessionTarget, liveStatusKey, orderStatusKey, toAssignedSession, turnaroundKey, type AssignedSession, type LiveSessionRow } from "./note-taker-rows.ts";
import { defaultRetryDependencies, retryLiveUpload, type RetryDependencies } from "./retry-live-upload.ts";

const log = createLogger("NoteTakerDashboard");

const ASSIGNED_COLUMNS: readonly Column[] = [
  { labelKey: "noteTaker.columnSession", key: "name", sortable: true },
  { labelKey: "noteTaker.columnStatus", key: "status", sortable: true },
  { labelKey: "noteTaker.columnTurnaround", key: "turnaround", sortable: true, className: "max-md:hidden" },
];
const LIVE_COLUMNS: readonly Column[] = [
  { labelKey: "noteTaker.columnSession", key: "name", sortable: true },
  { labelKey: "noteTaker.columnStartTime", key: "date", sortable: true },
  { labelKey: "noteTaker.columnEndTime", key: "endTime", sortable: true, className: "max-md:hidden" },
  { labelKey: "noteTaker.columnStatus", key: "status", sortable: true },
];
const NOTE_TAKER_PAGE_SIZES = [10, 20, 50];

/** Whether a session with this id (or made from it) is among the user's own: its recording was sent. */
async function submittedSessionIds(): Promise<Set<string>> {
  try {
    const answer = await apiJson<{ data?: { id?: unknown; localSessionId?: unknown }[] }>("/self/sessions");
    const ids = new Set<string>();
    for (const session of answer.data ?? []) {
      if (typeof session.id === "string") ids.add(session.id);
      if (typeof session.localSessionId === "string") ids.add(session.localSessionId);
    }
    return ids;
  } catch {
    return new Set();
  }
}

/** A section that is open at first and closes by itself once, the first time it loads empty. */
function useAutoCollapse(loading: boolean, empty: boolean): [boolean, (open: boolean) => void] {
  const [open, setOpen] = useState(true);
  const done = useRef(false);
  useEffect(() => {
    if (loading || done.current) return;
    done.current = true;
    if (empty) setOpen(false);
  }, [loading, empty]);
  return [open, setOpen];
}

function Collapsible({ title, open, onOpenChange, emptyTooltip, children }: { title: string; open: boolean; onOpenChange: (open: boolean) => void; emptyTooltip: string | null; children: ReactNode }) {
  const id = `section-${title.toLowerCase().replace(/\s+/g, "-")}`;
  const button = (
    <button type="button" className="inline-flex items-center gap-1 rounded-sm font-heading text-lg font-semibold" aria-expanded={open} aria-controls={id} onClick={() => onOpenChange(!open)}>
      <ChevronDownIcon aria-hidden className={cn("size-4 transition-transform", !open && "-rotate-90")} />
      {title}
    </button>
  );
  return (
    <section className="flex flex-col gap-3" aria-label={title}>
      <h2>
        {emptyTooltip && !open ? (
          <Tooltip>
            <TooltipTrigger asChild>{button}</TooltipTrigger>
            <TooltipContent>{emptyTooltip}</TooltipContent>
          </Tooltip>
        ) : (
          button
        )}
      </h2>
      <div id={id} hidden={!open}>
        {children}
      </div>
    </section>
  );
}

export function NoteTakerDashboardPage({ retryDependencies = defaultRetryDependencies }: { retryDependencies?: RetryDependencies }) {
  const { t } = useTranslation();
  const [assigned, setAssigned] = useState<AssignedSession[]>([]);
  const [assignedLoading, setAssignedLoading] = useState(true);
  const [live, setLive] = useState<LiveSessionRow[]>([]);
  const [liveLoading, setLiveLoading] = useState(true);

  useEffect(() => {
    let current = true;
    listNoteTakerSessions()
      .then((sessions) => current && setAssigned(sessions.map(toAssignedSession)))
      .catch((error: unknown) => log.warn("Failed to load note-taker sessions", error))
      .finally(() => current && setAssignedLoading(false));
    Promise.all([listAssignedSessions(), submittedSessionIds()])
      .then(([tasks, submitted]) => current && setLive(liveSessionRows(tasks, submitted, t("noteTaker.fallbackSessionTitle"))))
      .catch((error: unknown) => log.warn("Failed to load live caption sessions", error))
      .finally(() => current && setLiveLoading(false));
    return () => {
      current = false;
    };
  }, []);

  return (
    <TooltipProvider>
      <div className="mx-auto flex w-full max-w-6xl flex-col gap-8 p-4 sm:p-6">
        <AssignedSessions sessions={assigned} loading={assignedLoading} />
        <LiveSessions rows={live} loading={liveLoading} retryDependencies={retryDependencies} />
        <OpenById />
      </div>
    </TooltipProvider>
  );
}

function AssignedSessions({ sessions, loading }: { sessions: AssignedSession[]; loading: boolean }) {
  const { t } = useTranslation();
  const [query, setQuery] = useState("");
  const [sort, setSort] = useState<SortState>(UNSORTED);
  const [page, setPage] = useState(1);
  const [pageSize, setPageSize] = useState(20);
  const [open, setOpen] = useAutoCollapse(loading, sessions.length === 0);
  const filtered = useMemo(() => filterAssigned(sessions, query), [sessions, query]);
  const sorted = useMemo(
    () => clientSort(filtered, sort, (session, key) => (key === "name" ? session.title : key === "status" ? (session.orderStatus ?? "") : (session.turnaroundTime ?? undefined))),
    [filtered, sort],
  );
  const totalPages = Math.max(1, Math.ceil(sorted.length / pageSize));
  const shown = sorted.slice((page - 1) * pageSize, page * pageSize);
  const searching = query.trim() !== "";

  return (
    <div className="flex flex-col gap-4">
      <div className="flex flex-wrap items-center justify-between gap-3">
        <h1 className="font-heading text-2xl font-semibold">{t("noteTaker.assignedSessions")}</h1>
        <Input
          type="search"
          className="w-full sm:w-72"
          placeholder={t("noteTaker.searchPlaceholder")}
          aria-label={t("noteTaker.searchAriaLabel")}
          value={query}
          onChange={(event) => {
            setQuery(event.target.value);
            setPage(1);
          }}
        />
      </div>
      <Collapsible title={t("noteTaker.mySessions")} open={open} onOpenChange={setOpen} emptyTooltip={sessions.length === 0 && !loading ? t("noteTaker.noSessionsDescription") : null}>
        <LibrarySection
          bare
          title={t("noteTaker.assignedSessions")}
          columns={ASSIGNED_COLUMNS}
          sort={sort}
          onSort={(key) => setSort((current) => nextSort(current, key))}
          readOnly
          selectHeader=""
          view="list"
          onViewChange={() => undefined}
          loading={loading}
          loadingRows={5}
          actionsLabel=""
          empty={
            shown.length === 0 ? (
              <EmptyState
                colSpan={5}
                title={searching ? t("common.noResults") : t("noteTaker.noSessions")}
                description={searching ? t("common.nothingMatched", { query }) : t("noteTaker.noSessionsDescription")}
              />
            ) : undefined
          }
          footer={
            !loading && filtered.length > 0 ? (
              <NoteTakerPager page={page} totalPages={totalPages} total={filtered.length} pageSize={pageSize} onPage={setPage} onPageSize={(size) => {
                setPageSize(size);
                setPage(1);
              }} />
            ) : null
          }
        >
          {shown.map((session) => (
            <AssignedRow key={session.id} session={session} />
          ))}
        </LibrarySection>
      </Collapsible>
    </div>
  );
}

export function NoteTakerPager({ page, totalPages, total, pageSize, onPage, onPageSize }: { page: number; totalPages: number; total: number; pageSize: number; onPage: (page: number) => void; onPageSize: (size: number) => void }) {
  const { t } = useTranslation();
  return (
    <PaginationFooter
      page={page}
      totalPages={totalPages}
      totalCount={total}
      pageSize={pageSize}
      onPageChange={onPage}
      onPageSizeChange={onPageSize}
      showTotal
      pageSizes={NOTE_TAKER_PAGE_SIZES}
      pageSizeLabel={t("noteTaker.sessionsPerPage")}
    />
  );
}

function AssignedRow({ session }: { session: AssignedSession }) {
  const { t } = useTranslation();
  const navigate = useNavigate();
  const openIt = () => void navigate({ to: "/session/$sessionId", params: { sessionId: session.id } });
  const keys = useRowKeyboard<HTMLTableRowElement>({ onOpen: openIt });
  const duration = shownDuration(session.uploads);
  const statusKey = orderStatusKey(session.orderStatus);
  const turnaround = turnaroundKey(session.turnaroundTime);
  return (
    <TableRow {...keys} tabIndex={0} className="cursor-pointer" onClick={openIt}>
      <TableCell className="w-12">
        <MediaIcon kind={mediaKind(session.uploads)} />
      </TableCell>
      <TableCell>
        <span className="font-medium">{session.title}</span>
        {duration !== null && <span className="ml-2 text-xs text-muted-foreground">{formatDurationSeconds(Math.floor(duration / 1000))}</span>}
      </TableCell>
      <TableCell>{statusKey ? t(statusKey) : (session.orderStatus ?? "")}</TableCell>
      <TableCell className="max-md:hidden">{turnaround ? t(turnaround) : "-"}</TableCell>
      <TableCell />
    </TableRow>
  );
}

function LiveSessions({ rows, loading, retryDependencies }: { rows: LiveSessionRow[]; loading: boolean; retryDependencies: RetryDependencies }) {
  const { t } = useTranslation();
  const [sort, setSort] = useState<SortState>({ key: "date", direction: "desc" });
  const [open, setOpen] = useAutoCollapse(loading, rows.length === 0);
  const pending = useUploadRecoveryStore((state) => state.pendingSessions);
  const waiting = useMemo(() => new Set(pending.filter((entry) => entry.type === "captioner-session").map((entry) => entry.localSessionId)), [pending]);
  const sorted = useMemo(
    () =>
      clientSort(rows, sort, (row, key) => {
        if (key === "name") return row.title;
        if (key === "status") return row.status ?? "";
        return timeOf(key === "date" ? row.startTime : row.endTime) ?? 0;
      }),
    [rows, sort],
  );
  return (
    <Collapsible title={t("noteTaker.liveSessionsHeading")} open={open} onOpenChange={setOpen} emptyTooltip={rows.length === 0 && !loading ? t("noteTaker.noLiveSessionsDescription") : null}>
      <LibrarySection
        bare
        title={t("dashboard.liveCaptionSessionsTableLabel")}
        columns={LIVE_COLUMNS}
        sort={sort}
        onSort={(key) => setSort((current) => nextSort(current, key))}
        readOnly
        selectHeader=""
        view="list"
        onViewChange={() => undefined}
        loading={loading}
        loadingRows={3}
        empty={rows.length === 0 ? <EmptyState colSpan={6} title={t("noteTaker.noLiveSessions")} description={t("noteTaker.noLiveSessionsDescription")} /> : undefined}
      >
        {sorted.map((row) => (
          <LiveRow key={row.id} row={row} hasPendingAudio={waiting.has(row.id)} retryDependencies={retryDependencies} />
        ))}
      </LibrarySection>
    </Collapsible>
  );
}

function LiveRow({ row, hasPendingAudio, retryDependencies }: { row: LiveSessionRow; hasPendingAudio: boolean; retryDependencies: RetryDependencies }) {
  const { t } = useTranslation();
  const navigate = useNavigate();
  const openIt = () => void navigate({ to: liveSessionTarget(row), params: { sessionId: row.id } });
  const keys = useRowKeyboard<HTMLTableRowElement>({ onOpen: openIt });
  const statusKey = liveStatusKey(row);
  return (
    <TableRow {...keys} tabIndex={0} className="cursor-pointer" onClick={openIt}>
      <TableCell className="w-12">
        <MediaIcon kind="audio" />
      </TableCell>
      <TableCell className="font-medium">{row.title}</TableCell>
      <TableCell>{formatDateTime(row.startTime)}</TableCell>
      <TableCell className="max-md:hidden">{formatDateTime(row.endTime)}</TableCell>
      <TableCell>{statusKey ? t(statusKey) : row.status}</TableCell>
      <TableCell className="text-right">
        <div className="flex justify-end gap-1">
          {hasPendingAudio && <RetryButton row={row} retryDependencies={retryDependencies} />}
          <CopyLinkButton compact link={guestLink(row.id, appConfig.webBaseUrl)} />
        </div>
      </TableCell>
    </TableRow>
  );
}

function RetryButton({ row, retryDependencies }: { row: LiveSessionRow; retryDependencies: RetryDependencies }) {
  const { t } = useTranslation();
  const [state, setState] = useState<"idle" | "retrying" | "error">("idle");
  const retry = async (event: React.MouseEvent) => {
    event.stopPropagation();
    if (state === "retrying") return;
    setState("retrying");
    try {
      const outcome = await retryLiveUpload(retryDependencies, row.id);
      if (outcome === "missing") toast.error(t("toast.cachedDataNotFound"));
      if (outcome === "uploaded") toast.success(t("toast.recoveredSessionUploaded", { title: row.title }));
      setState("idle");
    } catch (error) {
      log.warn("Retrying the live caption upload failed", error);
      toast.error(t("toast.recoveredSessionUploadFailed", { title: row.title }));
      setState("error");
    }
  };
  const tooltip = state === "retrying" ? t("noteTaker.pendingUploadRetrying") : state === "error" ? t("noteTaker.pendingUploadFailed") : t("noteTaker.pendingUploadRetry");
  return (
    <Tooltip>
      <TooltipTrigger asChild>
        <Button type="button" variant="ghost" size="icon" disabled={state === "retrying"} aria-label={t("noteTaker.pendingUploadRetryAriaLabel", { title: row.title })} onClick={(event) => void retry(event)}>
          {state === "retrying" ? <Loader2Icon className="animate-spin" /> : state === "error" ? <AlertCircleIcon className="text-destructive" /> : <UploadIcon />}
        </Button>
      </TooltipTrigger>
      <TooltipContent>{tooltip}</TooltipContent>
    </Tooltip>
  );
}

function OpenById() {
  const { t } = useTranslation();
  const navigate = useNavigate();
  const [value, setValue] = useState("");
  const id = value.trim();
  const valid = isSessionUuid(id);
  return (
    <section className="flex flex-col gap-2" aria-labelledby="open-by-id-heading">
      <h2 id="open-by-id-heading" className="font-heading text-lg font-semibold">
        {t("noteTaker.openByIdHeading")}
      </h2>
      <p className="text-sm text-muted-foreground">{t("noteTaker.openByIdDescription")}</p>
      <form
        className="flex flex-wrap gap-2"
        onSubmit={(event) => {
          event.preventDefault();
          if (!valid) return;
          setValue("");
          void navigate({ to: "/captioner/$sessionId", params: { sessionId: id } });
        }}
      >
        <Input className="w-full font-mono sm:w-96" placeholder="xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx" aria-label={t("dashboard.sessionUuidLabel")} value={value} onChange={(event) => setValue(event.target.value)} />
        <Button type="submit" disabled={!valid}>
          {t("noteTaker.openSessionButton")}
        </Button>
      </form>
    </section>
  );
}
