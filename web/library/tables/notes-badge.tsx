import { memo } from "react";
import { useRowTexts } from "./row-texts.ts";
import { cn } from "../../app/ui/index.ts";
import { NOTES_STATUS_LABEL_KEYS, type NotesStatus } from "./notes-status.ts";

const TONE: Record<Exclude<NotesStatus, "none">, string> = {
  requested: "bg-status-warning-subtle text-status-warning-foreground border-status-warning-border",
  "in-progress": "bg-status-info-subtle text-status-info-foreground border-status-info-border",
  done: "bg-status-success-subtle text-status-success-foreground border-status-success-border",
  error: "bg-status-error-subtle text-status-error-foreground border-status-error-border",
};

/** The badge of a status, or "-" (or nothing, for cards) when there is none. */
export const NotesBadge = memo(function NotesBadge({ status, placeholder = "-" }: { status: NotesStatus; placeholder?: string | null }) {
  const t = useRowTexts();
  if (status === "none") return placeholder === null ? null : <span className="text-muted-foreground">{placeholder}</span>;
  return <span className={cn("inline-flex items-center rounded-full border px-2 py-0.5 text-xs font-medium", TONE[status])}>{t(NOTES_STATUS_LABEL_KEYS[status])}</span>;
});
