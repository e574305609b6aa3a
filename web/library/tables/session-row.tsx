// One session in a library list: a table row or a card, with its selection box, media icon,
// title and duration, notes status, supplementary files, date and actions menu.
import { GripVerticalIcon, UploadIcon } from "lucide-react";
import { memo, useRef, useState, type DragEvent, type MouseEvent } from "react";
import { flushSync } from "react-dom";
import type { SessionSummary } from "../../app/records/session-summary.ts";
import { Button, cn, formatDate, formatDuration, ListCheckbox, TABLE_CELL_CLASS, TABLE_ROW_CLASS, useDateFormat } from "../../app/ui/index.ts";
import { useRowTexts } from "./row-texts.ts";
import { mediaKind, shownDuration, supplementaryText } from "./media.ts";
import { MediaIcon } from "./media-icon.tsx";
import { NotesBadge } from "./notes-badge.tsx";
import type { NotesStatus } from "./notes-status.ts";
import { useRowKeyboard } from "./row-keyboard.ts";
import { SessionActionsMenu, type SessionActions } from "./session-actions-menu.tsx";
import { timeOf } from "./sort.ts";
import { sameItemProps } from "./stable-callbacks.ts";
import { useRowWake } from "./waking-menu.tsx";

export const SESSION_IDS_DRAG_TYPE = "application/x-session-ids";

export interface RowSelection {
  selected: boolean;
  onChange: (selected: boolean) => void;
  disabled?: boolean;
}

export interface SessionItemProps {
  session: SessionSummary;
  actions: SessionActions;
  selection?: RowSelection;
  notesStatus: NotesStatus;
  readOnly?: boolean;
  /** Lists that offer dragging: the ids a drag of this session carries. */
  dragIds?: () => string[];
}

export function useShownDate(text: string | null | undefined): string {
  const format = useDateFormat();
  const time = timeOf(text);
  return time === null ? "-" : formatDate(new Date(time), format);
}

function rowLabel(session: SessionSummary): string {
  const duration = shownDuration(session.uploads);
  return duration === null ? session.title : `${session.title}, ${formatDuration(duration)}`;
}

function SelectBox({ title, selection }: { title: string; selection: RowSelection }) {
  const t = useRowTexts();
  return (
    <ListCheckbox
      aria-label={t("dashboard.selectSession", { title })}
      checked={selection.selected}
      disabled={selection.disabled}
      onClick={(event) => event.stopPropagation()}
      onCheckedChange={selection.onChange}
    />
  );
}

// The image a drag shows (the session's icon and title) is drawn only once a drag starts: the
// browser takes its picture during dragstart, so it is rendered synchronously there.
function DragHandle({ session, dragIds }: { session: SessionSummary; dragIds: () => string[] }) {
  const image = useRef<HTMLSpanElement>(null);
  const [dragging, setDragging] = useState(false);
  const onDragStart = (event: DragEvent) => {
    event.dataTransfer.setData(SESSION_IDS_DRAG_TYPE, JSON.stringify(dragIds()));
    event.dataTransfer.effectAllowed = "move";
    flushSync(() => setDragging(true));
    if (image.current) event.dataTransfer.setDragImage(image.current, 20, 20);
  };
  return (
    <span draggable onDragStart={onDragStart} onDragEnd={() => setDragging(false)} className="cursor-grab text-muted-foreground" aria-hidden>
      <GripVerticalIcon className="size-4" />
      {dragging && (
        <span ref={image} className="pointer-events-none fixed -left-[9999px] flex items-center gap-2 rounded-md bg-card px-2 py-1 text-sm">
          <MediaIcon kind={mediaKind(session.uploads)} />
          {session.title}
        </span>
      )}
    </span>
  );
}

function toggler(selection: RowSelection | undefined): (() => void) | undefined {
  if (!selection || selection.disabled) return undefined;
  return () => selection.onChange(!selection.selected);
}

// The kit's row and cells as plain elements, their classes joined once: a page turn redraws fifty rows.
// A positioned row paints as a group of its own, so a row that changes (a hover fading, a menu
// waking) repaints alone rather than the whole table.
const ROW = cn(TABLE_ROW_CLASS, "relative cursor-pointer focus-visible:outline-2 focus-visible:-outline-offset-2 focus-visible:outline-ring");
const CELL = {
  select: cn(TABLE_CELL_CLASS, "w-12"),
  title: cn(TABLE_CELL_CLASS, "w-full min-w-48 max-w-0"),
  created: cn(TABLE_CELL_CLASS, "text-muted-foreground"),
  actions: cn(TABLE_CELL_CLASS, "text-right"),
};
const stopClick = (event: MouseEvent) => event.stopPropagation();

/** Memoised: give it stable actions and callbacks (see stable-callbacks.ts). */
export const SessionRow = memo(function SessionRow({ session, actions, selection, notesStatus, readOnly = false, dragIds, sharedBy }: SessionItemProps & { sharedBy?: string | null | undefined }) {
  const keys = useRowKeyboard<HTMLTableRowElement>({ onOpen: () => actions.onOpen(session), onToggle: toggler(selection) });
  const wake = useRowWake(session.localId, keys.onFocus);
  const duration = shownDuration(session.uploads);
  const created = useShownDate(session.originalCreatedAt);
  return (
    <tr
      {...keys}
      data-slot="table-row"
      onFocus={wake.onFocus}
      onPointerMove={wake.onPointerMove}
      aria-label={rowLabel(session)}
      data-state={selection?.selected ? "selected" : undefined}
      className={ROW}
      onClick={() => actions.onOpen(session)}
    >
      <td data-slot="table-cell" className={CELL.select}>
        <div className="flex items-center gap-1">
          {selection && !readOnly && <SelectBox title={session.title} selection={selection} />}
          {dragIds && !readOnly && <DragHandle session={session} dragIds={dragIds} />}
        </div>
      </td>
      <td data-slot="table-cell" className={CELL.title}>
        <div className="flex min-w-0 items-center gap-3">
          <MediaIcon kind={mediaKind(session.uploads)} />
          <div className="flex min-w-0 flex-col">
            <span className="truncate font-medium">{session.title}</span>
            {duration !== null && <span className="text-xs text-muted-foreground">{formatDuration(duration)}</span>}
          </div>
        </div>
      </td>
      <td data-slot="table-cell" className={TABLE_CELL_CLASS}>
        <NotesBadge status={notesStatus} />
      </td>
      <td data-slot="table-cell" className={TABLE_CELL_CLASS}>
        <UploadButton session={session} actions={actions} readOnly={readOnly} />
      </td>
      {sharedBy !== undefined && (
        <td data-slot="table-cell" className={TABLE_CELL_CLASS}>
          {sharedBy ?? "-"}
        </td>
      )}
      <td data-slot="table-cell" className={CELL.created}>
        {created}
      </td>
      <td data-slot="table-cell" className={CELL.actions} onClick={stopClick}>
        <SessionActionsMenu session={session} actions={actions} readOnly={readOnly} awake={wake.awake} />
      </td>
    </tr>
  );
}, sameItemProps);

// Made once, so rows drawn again leave it be.
const UPLOAD_ICON = <UploadIcon aria-hidden />;

function UploadButton({ session, actions, readOnly }: { session: SessionSummary; actions: SessionActions; readOnly: boolean }) {
  const t = useRowTexts();
  const count = supplementaryText(session.uploads);
  const onAdd = actions.onAddSupplementary;
  if (readOnly || !onAdd) return <span className="text-sm text-muted-foreground">{count}</span>;
  return (
    <Button
      type="button"
      variant="outline"
      size="xs"
      aria-label={t("dashboard.uploadFiles", { title: session.title })}
      onClick={(event) => {
        event.stopPropagation();
        onAdd(session);
      }}
    >
      {UPLOAD_ICON}
      {t("dashboard.upload")}
      <span className="text-muted-foreground">{count}</span>
    </Button>
  );
}

export const SessionCard = memo(function SessionCard({ session, actions, selection, notesStatus, readOnly = false, sharedBy }: SessionItemProps & { sharedBy?: string | null }) {
  const keys = useRowKeyboard<HTMLDivElement>({ onOpen: () => actions.onOpen(session), onToggle: toggler(selection) });
  const wake = useRowWake(session.localId, keys.onFocus);
  const duration = shownDuration(session.uploads);
  const created = useShownDate(session.originalCreatedAt);
  return (
    <div
      {...keys}
      onFocus={wake.onFocus}
      onPointerMove={wake.onPointerMove}
      role="group"
      aria-label={rowLabel(session)}
      data-state={selection?.selected ? "selected" : undefined}
      className="group relative flex cursor-pointer flex-col gap-2 rounded-lg border border-border bg-card p-3 shadow-xs transition-shadow hover:shadow-md focus-visible:outline-2 focus-visible:outline-ring data-[state=selected]:border-primary"
      onClick={() => actions.onOpen(session)}
    >
      <div className="flex items-center justify-between gap-2">
        <span className={cn("opacity-0 transition-opacity group-hover:opacity-100 group-focus-within:opacity-100", selection?.selected && "opacity-100")}>
          {selection && !readOnly && <SelectBox title={session.title} selection={selection} />}
        </span>
        <div onClick={(event) => event.stopPropagation()}>
          <SessionActionsMenu session={session} actions={actions} readOnly={readOnly} awake={wake.awake} />
        </div>
      </div>
      <div className="flex min-w-0 items-center gap-3">
        <MediaIcon kind={mediaKind(session.uploads)} />
        <div className="flex min-w-0 flex-col">
          <span className="truncate font-medium">{session.title}</span>
          {duration !== null && <span className="text-xs text-muted-foreground">{formatDuration(duration)}</span>}
        </div>
      </div>
      <div className="flex flex-wrap items-center gap-2">
        <NotesBadge status={notesStatus} placeholder={null} />
        <UploadButton session={session} actions={actions} readOnly={readOnly} />
      </div>
      <div className="flex items-center justify-between gap-2 text-xs text-muted-foreground">
        <span>{created}</span>
        {sharedBy && <span className="truncate">{sharedBy}</span>}
      </div>
    </div>
  );
}, sameItemProps);
