import { ChevronLeftIcon, ChevronRightIcon } from "lucide-react";
import { memo } from "react";
import { useRowTexts } from "./row-texts.ts";
import { Button, Select, SelectContent, SelectItem, SelectTrigger, SelectValue } from "../../app/ui/index.ts";
import { useStableHandlers } from "./stable-callbacks.ts";

export const PAGE_SIZES = [5, 10, 20, 50] as const;

export interface PaginationFooterProps {
  page: number;
  totalPages: number;
  totalCount: number;
  pageSize: number;
  onPageChange: (page: number) => void;
  onPageSizeChange: (size: number) => void;
  showTotal?: boolean;
  /** The page-size choices (PAGE_SIZES unless given). */
  pageSizes?: readonly number[];
  /** The page-size choice's accessible name (the sessions lists' own unless given). */
  pageSizeLabel?: string;
}

// Memoised with a stable handler: turning a page leaves the page-size choice as it was.
const PageSizeChoice = memo(function PageSizeChoice({ pageSize, pageSizes, label, onChange }: { pageSize: number; pageSizes: readonly number[]; label: string; onChange: (size: number) => void }) {
  return (
    <Select value={String(pageSize)} onValueChange={(value) => onChange(Number(value))}>
      <SelectTrigger size="sm" className="w-20" aria-label={label}>
        <SelectValue />
      </SelectTrigger>
      <SelectContent>
        {pageSizes.map((size) => (
          <SelectItem key={size} value={String(size)}>
            {size}
          </SelectItem>
        ))}
      </SelectContent>
    </Select>
  );
});

export function PaginationFooter({ page, totalPages, totalCount, pageSize, onPageChange, onPageSizeChange, showTotal = false, pageSizes = PAGE_SIZES, pageSizeLabel }: PaginationFooterProps) {
  const t = useRowTexts();
  const { onPageSizeChange: onSize } = useStableHandlers({ onPageSizeChange });
  return (
    <div className="flex flex-wrap items-center justify-between gap-3 border-t border-border px-2 pt-3 text-sm text-muted-foreground">
      <div className="flex items-center gap-2">
        {showTotal && <span>{t("dashboard.total", { count: totalCount })}</span>}
        <span>{t("dashboard.show")}</span>
        <PageSizeChoice pageSize={pageSize} pageSizes={pageSizes} label={pageSizeLabel ?? t("dashboard.sessionsPerPage")} onChange={onSize} />
        <span>{t("dashboard.perPage")}</span>
      </div>
      {totalPages > 1 && (
        <nav className="flex items-center gap-2" aria-label={t("dashboard.page", { page, total: totalPages })}>
          <Button type="button" variant="outline" size="icon-sm" className="size-8" aria-label={t("dashboard.previousPage")} disabled={page <= 1} onClick={() => onPageChange(page - 1)}>
            <ChevronLeftIcon aria-hidden />
          </Button>
          <span aria-live="polite">{t("dashboard.page", { page, total: totalPages })}</span>
          <Button type="button" variant="outline" size="icon-sm" className="size-8" aria-label={t("dashboard.nextPage")} disabled={page >= totalPages} onClick={() => onPageChange(page + 1)}>
            <ChevronRightIcon aria-hidden />
          </Button>
        </nav>
      )}
    </div>
  );
}
