// The collapsible section every library list sits in: heading and count, View All, the view
// toggle, and the list as a table (with sortable headers and select-all) or as a card grid.
import { ArrowDownIcon, ArrowUpDownIcon, ArrowUpIcon, ChevronDownIcon } from "lucide-react";
import { memo, useCallback, useLayoutEffect, useRef, useState, type ReactNode } from "react";
import { useRowTexts } from "./row-texts.ts";
import { Button, Checkbox, cn, Skeleton, Table, TableBody, TableHead, TableHeader, TableRow, Tooltip, TooltipContent, TooltipTrigger } from "../../app/ui/index.ts";
import { useHoverPauseWhileScrolling } from "./hover-pause.ts";
import { useRowKeyboard } from "./row-keyboard.ts";
import { directionOf, sortTooltip, type SortState } from "./sort.ts";
import { ViewToggle, type ListView } from "./view-toggle.tsx";

export interface Column {
  labelKey: string;
  key: string;
  sortable: boolean;
  /** Classes of the header cell (a column hidden on narrow screens). */
  className?: string;
}

export interface SelectAllState {
  /** "indeterminate" when some but not all are selected. */
  checked: boolean | "indeterminate";
  onChange: (checked: boolean) => void;
  disabled?: boolean;
  /** The box's label, when "Select all" and the title do not say it. */
  label?: string;
}

export interface LibrarySectionProps {
  title: string;
  count?: number;
  columns: readonly Column[];
  /** Rows in list view, cards in grid view. */
  children?: ReactNode;
  /** Shown instead of the rows when there is nothing to list (an EmptyState spanning `tableColumnCount`). */
  empty?: ReactNode;
  footer?: ReactNode;
  selectAll?: SelectAllState;
  sort: SortState;
  onSort?: (key: string) => void;
  /** Headers that cannot sort right now, and why. */
  sortDisabled?: { keys: readonly string[]; label: string };
  readOnly?: boolean;
  /** The first header cell's text where there is no select-all box (read-only lists). */
  selectHeader?: string;
  view: ListView;
  onViewChange: (view: ListView) => void;
  onViewAll?: () => void;
  loading?: boolean;
  loadingRows?: number;
  headerExtra?: ReactNode;
  /** The header of the last column ("Actions" unless given). */
  actionsLabel?: string;
  /** The list alone, for a page that draws its own heading and view toggle. */
  bare?: boolean;
  /** Onboarding anchors. */
  tour?: { section?: string; viewToggle?: string; list?: string };
}

/** "section-my-sessions-content" for "My sessions". */
export function sectionContentId(title: string): string {
  return `section-${title.toLowerCase().replace(/\s+/g, "-")}-content`;
}

/** Columns of the table: the selection cell, the given columns and the actions. */
export function tableColumnCount(columns: readonly Column[]): number {
  return columns.length + 2;
}

export function selectAllState(selected: number, total: number): boolean | "indeterminate" {
  if (total > 0 && selected >= total) return true;
  return selected > 0 ? "indeterminate" : false;
}

// Icons made once: an element React has already drawn is not drawn again.
const SORT_ICONS = {
  asc: <ArrowUpIcon aria-hidden className="size-3.5" />,
  desc: <ArrowDownIcon aria-hidden className="size-3.5" />,
  none: <ArrowUpDownIcon aria-hidden className="size-3.5 opacity-40" />,
};
const CHEVRONS = { expanded: <ChevronDownIcon aria-hidden className="size-4 transition-transform" />, collapsed: <ChevronDownIcon aria-hidden className="size-4 -rotate-90 transition-transform" /> };

// Memoised (with a stable onSort from the section): pages re-render on every key typed in a search.
const HeaderCell = memo(function HeaderCell({ column, sort, onSort, disabledLabel }: { column: Column; sort: SortState; onSort?: (key: string) => void; disabledLabel?: string }) {
  const t = useRowTexts();
  const label = t(column.labelKey);
  if (!column.sortable || !onSort) return <TableHead className={column.className}>{label}</TableHead>;
  const direction = disabledLabel ? null : directionOf(sort, column.key);
  const ariaSort = direction === "asc" ? "ascending" : direction === "desc" ? "descending" : "none";
  const tooltip = disabledLabel ?? sortTooltip(label, direction);
  return (
    <TableHead aria-sort={ariaSort} className={column.className}>
      <Tooltip>
        <TooltipTrigger asChild>
          <button
            type="button"
            className={cn("inline-flex items-center gap-1 rounded-sm px-1 hover:text-foreground", disabledLabel && "cursor-not-allowed opacity-60")}
            aria-label={disabledLabel ?? t("dashboard.sortBy", { column: label })}
            aria-disabled={disabledLabel ? true : undefined}
            onClick={() => {
              if (!disabledLabel) onSort(column.key);
            }}
          >
            {label}
            {SORT_ICONS[direction ?? "none"]}
          </button>
        </TooltipTrigger>
        <TooltipContent>{tooltip}</TooltipContent>
      </Tooltip>
    </TableHead>
  );
});

function LoadingRows({ rows }: { rows: number }) {
  const t = useRowTexts();
  return (
    <div role="status" aria-label={t("common.loading")} className="flex flex-col gap-2 py-2">
      {Array.from({ length: rows }, (_, index) => (
        <Skeleton key={index} data-testid="loading-row" className="h-12 w-full" />
      ))}
    </div>
  );
}

export function LibrarySection(props: LibrarySectionProps) {
  const { title, count, columns, children, empty, footer, selectAll, sort, onSort, sortDisabled, readOnly = false, selectHeader, view, onViewChange, onViewAll, loading = false, loadingRows = 5, headerExtra, actionsLabel, bare = false, tour } = props;
  const t = useRowTexts();
  const [expanded, setExpanded] = useState(true);
  const contentId = sectionContentId(title);
  const headerKeys = useRowKeyboard<HTMLTableRowElement>({ header: true });
  const hoverPause = useHoverPauseWhileScrolling<HTMLElement>();
  const latestSort = useRef(onSort);
  useLayoutEffect(() => {
    latestSort.current = onSort;
  });
  const sortBy = useCallback((key: string) => latestSort.current?.(key), []);

  const selectAllBox = selectAll && !readOnly && (
    <Checkbox
      aria-label={selectAll.label ?? t("dashboard.selectAll", { title })}
      checked={selectAll.checked}
      disabled={selectAll.disabled}
      onCheckedChange={(checked) => selectAll.onChange(checked === true)}
    />
  );

  let body: ReactNode;
  if (loading) body = <LoadingRows rows={loadingRows} />;
  else if (view === "list")
    body = (
      <Table aria-label={title} data-tour={tour?.list}>
        <caption className="sr-only">{t("dashboard.tableDescription", { title })}</caption>
        <TableHeader>
          <TableRow aria-label={`${title} table headers, sort controls`} {...headerKeys} className="focus-visible:outline-2 focus-visible:outline-ring">
            <TableHead className="w-12">{selectAllBox || selectHeader}</TableHead>
            {columns.map((column) => (
              <HeaderCell key={column.key} column={column} sort={sort} onSort={onSort && sortBy} disabledLabel={sortDisabled?.keys.includes(column.key) ? sortDisabled.label : undefined} />
            ))}
            <TableHead className="w-12 text-right">{actionsLabel ?? t("dashboard.actions")}</TableHead>
          </TableRow>
        </TableHeader>
        <TableBody>{empty ?? children}</TableBody>
      </Table>
    );
  else
    body = (
      <div data-tour={tour?.list} className="flex flex-col gap-3">
        {selectAllBox && (
          <label className="flex w-fit items-center gap-2 text-sm text-muted-foreground">
            {selectAllBox}
            <span>{selectAll?.label ?? t("dashboard.selectAll", { title })}</span>
          </label>
        )}
        <div className="grid grid-cols-[repeat(auto-fill,minmax(15rem,1fr))] gap-3">{empty ?? children}</div>
      </div>
    );

  if (bare) {
    return (
      <div ref={hoverPause} className="flex flex-col gap-3" data-tour={tour?.section}>
        {body}
        {!loading && footer}
      </div>
    );
  }

  return (
    <section ref={hoverPause} className="flex flex-col gap-3" aria-labelledby={`${contentId}-heading`} data-tour={tour?.section}>
      <div className="flex flex-wrap items-center justify-between gap-2">
        <h2 id={`${contentId}-heading`} className="font-heading text-lg font-semibold">
          <button type="button" className="inline-flex items-center gap-1 rounded-sm" aria-expanded={expanded} aria-controls={contentId} onClick={() => setExpanded((value) => !value)}>
            {expanded ? CHEVRONS.expanded : CHEVRONS.collapsed}
            {title}
            {count !== undefined && <span className="text-muted-foreground"> ({count})</span>}
          </button>
        </h2>
        <div className="flex items-center gap-2">
          {headerExtra}
          {onViewAll && (
            <Button type="button" variant="link" size="sm" aria-label={t("common.viewAllLabel", { title })} onClick={onViewAll}>
              {t("common.viewAll")}
            </Button>
          )}
          <ViewToggle view={view} onChange={onViewChange} data-tour={tour?.viewToggle} />
        </div>
      </div>
      <div id={contentId} hidden={!expanded} className="flex flex-col gap-3">
        {body}
        {!loading && footer}
      </div>
    </section>
  );
}
