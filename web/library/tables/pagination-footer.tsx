import { ChevronLeftIcon, ChevronRightIcon } from "lucide-react";
import { useTranslation } from "react-i18next";
import { Button, Select, SelectContent, SelectItem, SelectTrigger, SelectValue } from "../../app/ui/index.ts";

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

export function PaginationFooter({ page, totalPages, totalCount, pageSize, onPageChange, onPageSizeChange, showTotal = false, pageSizes = PAGE_SIZES, pageSizeLabel }: PaginationFooterProps) {
  const { t } = useTranslation();
  return (
    <div className="flex flex-wrap items-center justify-between gap-3 border-t border-border px-2 pt-3 text-sm text-muted-foreground">
      <div className="flex items-center gap-2">
        {showTotal && <span>{t("dashboard.total", { count: totalCount })}</span>}
        <span>{t("dashboard.show")}</span>
        <Select value={String(pageSize)} onValueChange={(value) => onPageSizeChange(Number(value))}>
          <SelectTrigger size="sm" className="w-20" aria-label={pageSizeLabel ?? t("dashboard.sessionsPerPage")}>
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
