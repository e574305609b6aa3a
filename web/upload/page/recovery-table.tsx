// The list of the recovery page: search by title, list or grid, pages with a selectable size, a
// selection with its bar, and per row the size, length, age, Recover and Discard.
import { FileIcon, MicIcon, SearchIcon, VideoIcon } from "lucide-react";
import { useEffect, useMemo, useState } from "react";
import { useTranslation } from "react-i18next";
import type { PendingSession } from "../../app/services/recovery-index.ts";
import { Button, Checkbox, formatDuration, Input, Table, TableBody, TableCell, TableHead, TableHeader, TableRow } from "../../app/ui/index.ts";
import { PaginationFooter, ViewToggle, useSelection, type ListView } from "../../library/tables/index.ts";
import { fileSizeLabel } from "../file-labels.ts";
import { ageLabel, filterByTitle } from "./recovery-rules.ts";

export const RECOVERY_PAGE_SIZE = 10;

export interface RecoveryTableProps {
  entries: readonly PendingSession[];
  /** Recovery id → percent of the recovery that runs for it. */
  progress: Readonly<Record<string, number>>;
  busy: boolean;
  onRecover(entry: PendingSession): void;
  onRecoverMany(ids: string[]): void;
  onDiscard(entry: PendingSession): void;
  onDiscardMany(ids: string[]): void;
  onDiscardAll(): void;
  now?: () => number;
}

function EntryIcon({ mimeType }: { mimeType: string }) {
  const Icon = mimeType.startsWith("video/") ? VideoIcon : mimeType.startsWith("audio/") ? MicIcon : FileIcon;
  return (
    <span className="inline-flex size-8 shrink-0 items-center justify-center rounded-md bg-muted text-muted-foreground">
      <Icon aria-hidden className="size-4" />
    </span>
  );
}

export function RecoveryTable({ entries, progress, busy, onRecover, onRecoverMany, onDiscard, onDiscardMany, onDiscardAll, now = Date.now }: RecoveryTableProps) {
  const { t } = useTranslation();
  const [query, setQuery] = useState("");
  const [view, setView] = useState<ListView>("list");
  const [page, setPage] = useState(1);
  const [pageSize, setPageSize] = useState(RECOVERY_PAGE_SIZE);
  const selection = useSelection();
  const shown = useMemo(() => filterByTitle(entries, query), [entries, query]);
  const totalPages = Math.max(1, Math.ceil(shown.length / pageSize));
  const current = Math.min(page, totalPages);
  const rows = shown.slice((current - 1) * pageSize, current * pageSize);
  const { keepOnly } = selection;
  useEffect(() => keepOnly(entries.map((entry) => entry.recoveryId)), [entries, keepOnly]);

  const selectedOnPage = rows.filter((entry) => selection.has(entry.recoveryId)).length;
  const selectedIds = [...selection.ids];
  const at = now();

  const actions = (entry: PendingSession) => {
    const percent = progress[entry.recoveryId];
    const running = percent !== undefined;
    return (
      <div className="flex flex-wrap justify-end gap-2">
        <Button type="button" size="sm" disabled={running} aria-label={t("recovery.recoverSession", { title: entry.title })} onClick={() => onRecover(entry)}>
          {running ? t("recovery.uploadingPercent", { percent }) : t("recovery.recover")}
        </Button>
        <Button type="button" size="sm" variant="outline" disabled={running} aria-label={t("recovery.discardSession", { title: entry.title })} onClick={() => onDiscard(entry)}>
          {t("recovery.discard")}
        </Button>
      </div>
    );
  };
  const facts = (entry: PendingSession) =>
    [fileSizeLabel(entry.blobSizeBytes), entry.durationMs && entry.durationMs > 0 ? formatDuration(entry.durationMs) : null, ageLabel(entry.createdAt, at)].filter(Boolean).join(" · ");
  const checkbox = (entry: PendingSession) => (
    <Checkbox checked={selection.has(entry.recoveryId)} onCheckedChange={(checked) => selection.set(entry.recoveryId, checked === true)} aria-label={entry.title} />
  );

  return (
    <section aria-labelledby="recovery-title" className="flex flex-col gap-4">
      <header className="flex flex-wrap items-center gap-3">
        <div className="flex min-w-0 flex-col gap-1">
          <h1 id="recovery-title" className="font-heading text-2xl font-semibold">
            {t("recovery.title")}
          </h1>
          <p className="text-sm text-muted-foreground">{t("recovery.description")}</p>
        </div>
        <div className="flex w-full items-center gap-2 sm:ml-auto sm:w-auto">
          <div className="relative flex-1">
            <SearchIcon aria-hidden className="pointer-events-none absolute top-1/2 left-2.5 size-4 -translate-y-1/2 text-muted-foreground" />
            <Input
              type="search"
              className="pl-8"
              value={query}
              placeholder={t("recovery.searchPlaceholder")}
              aria-label={t("common.search")}
              onChange={(event) => {
                setQuery(event.target.value);
                setPage(1);
              }}
            />
          </div>
          <ViewToggle view={view} onChange={setView} />
          {entries.length > 1 && (
            <Button type="button" variant="outline" disabled={busy} onClick={onDiscardAll}>
              {t("recovery.discardAll")}
            </Button>
          )}
        </div>
      </header>

      {selectedIds.length > 0 && (
        <div role="toolbar" aria-label={t("common.selected", { count: selectedIds.length })} className="flex items-center gap-2 rounded-lg border border-border bg-card px-3 py-2 text-sm">
          <span>{t("common.selected", { count: selectedIds.length })}</span>
          <Button type="button" size="sm" className="ml-auto" disabled={busy} onClick={() => onRecoverMany(selectedIds)}>
            {t("recovery.recover")}
          </Button>
          <Button type="button" size="sm" variant="outline" disabled={busy} onClick={() => onDiscardMany(selectedIds)}>
            {t("recovery.discard")}
          </Button>
        </div>
      )}

      {shown.length === 0 ? (
        <div className="flex flex-col items-center gap-1 rounded-lg border border-border p-10 text-center" role="status">
          <p className="font-medium">{query.trim() ? t("common.noResults") : t("recovery.emptyTitle")}</p>
          <p className="text-sm text-muted-foreground">{query.trim() ? t("common.nothingMatched", { query: query.trim() }) : t("recovery.emptyDescription")}</p>
        </div>
      ) : view === "list" ? (
        <Table>
          <TableHeader>
            <TableRow>
              <TableHead className="w-10">
                <Checkbox
                  checked={selectedOnPage === 0 ? false : selectedOnPage === rows.length ? true : "indeterminate"}
                  onCheckedChange={(checked) => rows.forEach((entry) => selection.set(entry.recoveryId, checked === true))}
                  aria-label={t("dashboard.selectAll", { title: t("recovery.title") })}
                />
              </TableHead>
              <TableHead>{t("recovery.session")}</TableHead>
              <TableHead className="hidden md:table-cell">{t("recovery.cached")}</TableHead>
              <TableHead className="text-right">{t("recovery.actions")}</TableHead>
            </TableRow>
          </TableHeader>
          <TableBody>
            {rows.map((entry) => (
              <TableRow key={entry.recoveryId} data-recovery-id={entry.recoveryId}>
                <TableCell>{checkbox(entry)}</TableCell>
                <TableCell>
                  <div className="flex items-center gap-3">
                    <EntryIcon mimeType={entry.mimeType} />
                    <div className="flex min-w-0 flex-col">
                      <span className="font-medium break-words whitespace-normal">{entry.title}</span>
                      <span className="text-xs text-muted-foreground md:hidden">{facts(entry)}</span>
                    </div>
                  </div>
                </TableCell>
                <TableCell className="hidden text-sm text-muted-foreground md:table-cell">{facts(entry)}</TableCell>
                <TableCell>{actions(entry)}</TableCell>
              </TableRow>
            ))}
          </TableBody>
        </Table>
      ) : (
        <ul className="grid grid-cols-1 gap-3 sm:grid-cols-2 lg:grid-cols-3">
          {rows.map((entry) => (
            <li key={entry.recoveryId} data-recovery-id={entry.recoveryId} className="flex flex-col gap-3 rounded-lg border border-border bg-card p-4">
              <div className="flex items-center gap-3">
                {checkbox(entry)}
                <EntryIcon mimeType={entry.mimeType} />
                <span className="min-w-0 truncate font-medium">{entry.title}</span>
              </div>
              <p className="text-sm text-muted-foreground">{facts(entry)}</p>
              {actions(entry)}
            </li>
          ))}
        </ul>
      )}
      {shown.length > 0 && (
        <PaginationFooter
          page={current}
          totalPages={totalPages}
          totalCount={shown.length}
          pageSize={pageSize}
          onPageChange={setPage}
          onPageSizeChange={(size) => {
            setPageSize(size);
            setPage(1);
          }}
        />
      )}
    </section>
  );
}
