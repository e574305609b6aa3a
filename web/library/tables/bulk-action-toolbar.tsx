// The bar over a list while something is selected (or a bulk action runs). The sessions and
// dashboard lists offer Rename/Move/Archive, folder pages Rename/Remove/Archive, the archive Restore.
import { XIcon } from "lucide-react";
import { useRowTexts } from "./row-texts.ts";
import { Button, Spinner } from "../../app/ui/index.ts";

interface ToolbarAction {
  label: string;
  onClick: () => void;
}

export interface BulkActionToolbarProps {
  count: number;
  busy?: boolean;
  busyLabel?: string;
  onClear: () => void;
  onRename?: () => void;
  onMove?: () => void;
  onRemoveFromFolder?: () => void;
  onArchive?: () => void;
  onRestore?: () => void;
  variant?: "library" | "folder" | "archive";
}

export function BulkActionToolbar({ count, busy = false, busyLabel, onClear, onRename, onMove, onRemoveFromFolder, onArchive, onRestore, variant = "library" }: BulkActionToolbarProps) {
  const t = useRowTexts();
  if (count === 0 && !busy) return null;
  if (busy) {
    return (
      <div role="status" className="flex items-center gap-2 rounded-lg border border-border bg-card px-3 py-2 text-sm">
        <Spinner className="size-4" />
        <span>{busyLabel}</span>
      </div>
    );
  }
  const offered = (label: string, onClick: (() => void) | undefined): ToolbarAction[] => (onClick ? [{ label, onClick }] : []);
  const rename = count === 1 ? offered(t("common.rename"), onRename) : [];
  const actions: ToolbarAction[] =
    variant === "archive"
      ? offered(t("common.restore"), onRestore)
      : variant === "folder"
        ? [...rename, ...offered(t("dashboard.removeFromFolder"), onRemoveFromFolder), ...offered(t("common.archive"), onArchive)]
        : [...rename, ...offered(t("common.move"), onMove), ...offered(t("common.archive"), onArchive)];
  return (
    <div role="toolbar" aria-label={t("dashboard.selectionActions")} className="flex flex-wrap items-center gap-2 rounded-lg border border-border bg-card px-3 py-2 text-sm shadow-xs">
      <Button type="button" variant="ghost" size="icon-sm" className="size-8" aria-label={t("dashboard.clearSelection")} onClick={onClear}>
        <XIcon aria-hidden />
      </Button>
      <span className="font-medium">{t("common.selected", { count })}</span>
      <div className="ml-auto flex items-center gap-2">
        {actions.map((action) => (
          <Button key={action.label} type="button" variant="outline" size="sm" onClick={action.onClick}>
            {action.label}
          </Button>
        ))}
      </div>
    </div>
  );
}
