// One folder in a library list: a table row or a card, with its selection box, icon, title and
// "Shared" badge, owners, people it is shared with, Record here, session count, date and menu.
import { FolderIcon, FolderOpenDotIcon, MoreHorizontalIcon, VideoIcon } from "lucide-react";
import { memo, useState, type DragEvent, type MouseEvent, type ReactNode } from "react";
import { useRowTexts } from "../tables/row-texts.ts";
import {
  Button,
  cn,
  DropdownMenu,
  DropdownMenuContent,
  DropdownMenuItem,
  DropdownMenuLabel,
  DropdownMenuSeparator,
  DropdownMenuTrigger,
  ListCheckbox,
  TABLE_CELL_CLASS,
  TABLE_ROW_CLASS,
  Tooltip,
  TooltipContent,
  TooltipTrigger,
} from "../../app/ui/index.ts";
import { folderCapabilities, type FolderSummary } from "../folders/folder-records.ts";
import { sameItemProps, SESSION_IDS_DRAG_TYPE, useRowKeyboard, useRowWake, useShownDate, WakingMenu, type RowSelection, type WokenMenu } from "../tables/index.ts";
import { OwnerAvatars, ownerNames } from "./owner-avatars.tsx";

export interface FolderActions {
  onOpen: (folder: FolderSummary) => void;
  onArchive?: (folder: FolderSummary) => void;
  onRename?: (folder: FolderSummary) => void;
  /** Record into a shared folder (the podium). */
  onRecord?: (folder: FolderSummary) => void;
  /** Record into a private folder on this device. */
  onRecordLocally?: (folder: FolderSummary) => void;
  onShare?: (folder: FolderSummary) => void;
  /** Sessions dropped on the folder: its id and the dragged session ids. */
  onDrop?: (folderId: string, sessionIds: string[]) => void;
}

export interface FolderItemProps {
  folder: FolderSummary;
  /** null when the count could not be read. */
  sessionCount: number | null;
  selection?: RowSelection;
  readOnly?: boolean;
  /** The list has a Record column (shared folder lists where some folder can be recorded into). */
  recordColumn?: boolean;
  currentUserName?: string | null;
  actions: FolderActions;
}

/** "–" when the count is unknown: a folder whose detail failed must not look empty. */
export function useSessionCountText(count: number | null): string {
  const t = useRowTexts();
  return count === null ? "–" : t("common.sessionCount", { count });
}

function readDropped(event: DragEvent): string[] {
  try {
    const ids: unknown = JSON.parse(event.dataTransfer.getData(SESSION_IDS_DRAG_TYPE) || "[]");
    // Anything but a list of ids is not a drag of sessions: nothing of it moves.
    return Array.isArray(ids) && ids.every((id) => typeof id === "string") ? ids : [];
  } catch {
    return [];
  }
}

/** Drag highlight and drop for folders that take sessions. */
function useDropTarget(folder: FolderSummary, readOnly: boolean, onDrop: FolderActions["onDrop"]) {
  const [over, setOver] = useState(false);
  if (readOnly) return { over: false, handlers: {} };
  const carriesSessions = (event: DragEvent) => event.dataTransfer.types.includes(SESSION_IDS_DRAG_TYPE);
  return {
    over,
    handlers: {
      onDragOver: (event: DragEvent) => {
        if (!carriesSessions(event)) return;
        event.preventDefault();
        event.dataTransfer.dropEffect = "move";
        setOver(true);
      },
      onDragLeave: () => setOver(false),
      onDrop: (event: DragEvent) => {
        setOver(false);
        if (!carriesSessions(event)) return;
        event.preventDefault();
        onDrop?.(folder.localId, readDropped(event));
      },
    },
  };
}

// Made once: a search can list every folder at once, and an element React has drawn is not drawn again.
const GLYPH_CLASS = "inline-flex size-9 shrink-0 items-center justify-center rounded-md";
const GLYPHS = {
  shared: (
    <span aria-hidden className={cn(GLYPH_CLASS, "bg-status-info-subtle text-status-info-foreground")}>
      <FolderOpenDotIcon className="size-4" />
    </span>
  ),
  own: (
    <span aria-hidden className={cn(GLYPH_CLASS, "bg-secondary text-muted-foreground")}>
      <FolderIcon className="size-4" />
    </span>
  ),
};
const VIDEO_ICON = <VideoIcon aria-hidden />;

function SharedBadge() {
  const t = useRowTexts();
  return <span className="inline-flex items-center rounded-full border border-status-info-border bg-status-info-subtle px-2 py-0.5 text-xs font-medium text-status-info-foreground">{t("folder.sharedStatus")}</span>;
}

function SelectBox({ folder, selection }: { folder: FolderSummary; selection: RowSelection }) {
  const t = useRowTexts();
  return (
    <ListCheckbox
      aria-label={t("dashboard.selectFolder", { title: folder.title })}
      checked={selection.selected}
      disabled={selection.disabled}
      onClick={(event) => event.stopPropagation()}
      onCheckedChange={selection.onChange}
    />
  );
}

function RecordHere({ onClick, className }: { onClick: () => void; className?: string }) {
  const t = useRowTexts();
  return (
    <Button
      type="button"
      variant="outline"
      size="xs"
      className={className}
      onClick={(event) => {
        event.stopPropagation();
        onClick();
      }}
    >
      {VIDEO_ICON}
      {t("folder.recordInFolder")}
    </Button>
  );
}

interface MenuEntry {
  label: string;
  run: () => void;
  ariaLabel?: string;
  /** Only where the Record column is hidden. */
  narrowOnly?: boolean;
}

/** Mounted once its row wakes (the table kit's waking-menu.tsx). */
export function FolderActionsMenu({ folder, actions, awake = false }: { folder: FolderSummary; actions: FolderActions; awake?: boolean }) {
  const t = useRowTexts();
  const name = t("dashboard.moreOptions", { title: folder.title });
  return (
    <WakingMenu item={folder.localId} name={name} awake={awake}>
      {(woken) => <AwakeFolderMenu folder={folder} actions={actions} name={name} woken={woken} />}
    </WakingMenu>
  );
}

function AwakeFolderMenu({ folder, actions, name, woken }: { folder: FolderSummary; actions: FolderActions; name: string; woken: WokenMenu }) {
  const t = useRowTexts();
  const { canRecord, canManage } = folderCapabilities(folder);
  const first: MenuEntry[] = [{ label: t("common.open"), run: () => actions.onOpen(folder) }];
  if (folder.remoteIsShared && canRecord && actions.onRecord) first.push({ label: t("folder.recordInFolder"), run: () => actions.onRecord!(folder), narrowOnly: true });
  const managed: MenuEntry[] = [];
  if (canManage && actions.onRename) managed.push({ label: t("common.rename"), run: () => actions.onRename!(folder) });
  if (canManage && folder.remoteIsShared && actions.onShare) managed.push({ label: t("folder.share.manageButton"), ariaLabel: t("folder.share.manageAriaLabel"), run: () => actions.onShare!(folder) });
  const archive = canManage && actions.onArchive ? [{ label: t("common.archive"), run: () => actions.onArchive!(folder) }] : [];
  const item = (entry: MenuEntry) => (
    <DropdownMenuItem key={entry.label} aria-label={entry.ariaLabel} className={entry.narrowOnly ? "md:hidden" : undefined} onSelect={entry.run}>
      {entry.label}
    </DropdownMenuItem>
  );
  return (
    <DropdownMenu defaultOpen={woken.defaultOpen}>
      <Tooltip>
        <TooltipTrigger asChild>
          <DropdownMenuTrigger asChild>
            <Button {...woken.trigger} type="button" variant="ghost" size="icon-sm" className="size-8" aria-label={name}>
              <MoreHorizontalIcon aria-hidden />
            </Button>
          </DropdownMenuTrigger>
        </TooltipTrigger>
        <TooltipContent>{t("common.moreOptions")}</TooltipContent>
      </Tooltip>
      <DropdownMenuContent align="end" onClick={(event) => event.stopPropagation()}>
        <DropdownMenuLabel className="max-w-60 truncate">{folder.title}</DropdownMenuLabel>
        {first.map(item)}
        {managed.map(item)}
        {archive.length > 0 && <DropdownMenuSeparator />}
        {archive.map(item)}
      </DropdownMenuContent>
    </DropdownMenu>
  );
}

function toggler(selection: RowSelection | undefined): (() => void) | undefined {
  if (!selection || selection.disabled) return undefined;
  return () => selection.onChange(!selection.selected);
}

// In a narrow cell the extra (Record here) moves under the title rather than squeezing the title
// to nothing: the icon and title wrap as one, and the title truncates only on a line of its own.
function TitleBlock({ folder, extra }: { folder: FolderSummary; extra?: ReactNode }) {
  return (
    <div className="flex min-w-0 flex-wrap items-center gap-x-3 gap-y-1">
      <div className="flex min-w-0 items-center gap-3">
        {folder.remoteIsShared ? GLYPHS.shared : GLYPHS.own}
        <div className="flex min-w-0 flex-col gap-0.5">
          <span className="truncate font-medium">{folder.title}</span>
          {folder.remoteIsShared && (
            <span>
              <SharedBadge />
            </span>
          )}
        </div>
      </div>
      {extra}
    </div>
  );
}

// The kit's row and cells as plain elements, their classes joined once; the row is positioned so
// that it paints as a group of its own (see session-row.tsx).
const ROW = cn(TABLE_ROW_CLASS, "relative cursor-pointer focus-visible:outline-2 focus-visible:-outline-offset-2 focus-visible:outline-ring");
const DROP_ROW = cn(ROW, "bg-accent outline-2 -outline-offset-2 outline-primary");
const CELL = {
  plain: TABLE_CELL_CLASS,
  select: cn(TABLE_CELL_CLASS, "w-12"),
  title: cn(TABLE_CELL_CLASS, "w-full min-w-48 max-w-0"),
  muted: cn(TABLE_CELL_CLASS, "text-muted-foreground"),
  record: cn(TABLE_CELL_CLASS, "hidden md:table-cell"),
  actions: cn(TABLE_CELL_CLASS, "text-right"),
};
const stopClick = (event: MouseEvent) => event.stopPropagation();

/** Memoised: give it stable actions and callbacks (see the table kit's stable-callbacks.ts). */
export const FolderRow = memo(function FolderRow({ folder, sessionCount, selection, readOnly = false, recordColumn = false, currentUserName, actions }: FolderItemProps) {
  const t = useRowTexts();
  const keys = useRowKeyboard<HTMLTableRowElement>({ onOpen: () => actions.onOpen(folder), onToggle: readOnly ? undefined : toggler(selection) });
  const wake = useRowWake(folder.localId, keys.onFocus);
  const drop = useDropTarget(folder, readOnly, actions.onDrop);
  const created = useShownDate(folder.remoteCreatedAt || folder.localCreatedAt);
  const countText = useSessionCountText(sessionCount);
  const { canRecord } = folderCapabilities(folder);
  const recordLocally = !folder.remoteIsShared && actions.onRecordLocally ? <RecordHere onClick={() => actions.onRecordLocally!(folder)} className="ml-auto" /> : null;
  return (
    <tr
      {...keys}
      {...drop.handlers}
      data-slot="table-row"
      onFocus={wake.onFocus}
      onPointerMove={wake.onPointerMove}
      aria-label={`${folder.title} folder`}
      data-state={selection?.selected ? "selected" : undefined}
      data-drop-target={drop.over ? "" : undefined}
      className={drop.over ? DROP_ROW : ROW}
      onClick={() => actions.onOpen(folder)}
    >
      <td data-slot="table-cell" className={CELL.select}>
        {selection && !readOnly && <SelectBox folder={folder} selection={selection} />}
      </td>
      <td data-slot="table-cell" className={CELL.title}>
        <TitleBlock folder={folder} extra={recordLocally} />
      </td>
      {folder.remoteIsShared && (
        <>
          <td data-slot="table-cell" className={CELL.plain}>
            <OwnerAvatars names={ownerNames(folder, currentUserName, "row")} />
          </td>
          <td data-slot="table-cell" className={CELL.muted}>
            {t("dashboard.sharedWithCount", { count: folder.sharedWithCount ?? 0 })}
          </td>
          {recordColumn && (
            <td data-slot="table-cell" className={CELL.record}>
              {canRecord && actions.onRecord && <RecordHere onClick={() => actions.onRecord!(folder)} />}
            </td>
          )}
        </>
      )}
      <td data-slot="table-cell" className={CELL.muted}>
        {countText}
      </td>
      <td data-slot="table-cell" className={CELL.muted}>
        {created}
      </td>
      <td data-slot="table-cell" className={CELL.actions} onClick={stopClick}>
        <FolderActionsMenu folder={folder} actions={actions} awake={wake.awake} />
      </td>
    </tr>
  );
}, sameItemProps);

export const FolderCard = memo(function FolderCard({ folder, sessionCount, selection, readOnly = false, recordColumn = false, currentUserName, actions }: FolderItemProps) {
  const t = useRowTexts();
  const keys = useRowKeyboard<HTMLDivElement>({ onOpen: () => actions.onOpen(folder), onToggle: readOnly ? undefined : toggler(selection) });
  const wake = useRowWake(folder.localId, keys.onFocus);
  const drop = useDropTarget(folder, readOnly, actions.onDrop);
  const created = useShownDate(folder.remoteCreatedAt || folder.localCreatedAt);
  const countText = useSessionCountText(sessionCount);
  const { canRecord } = folderCapabilities(folder);
  const owners = ownerNames(folder, currentUserName, "card");
  const record =
    folder.remoteIsShared && recordColumn && canRecord && actions.onRecord
      ? () => actions.onRecord!(folder)
      : !folder.remoteIsShared && actions.onRecordLocally
        ? () => actions.onRecordLocally!(folder)
        : null;
  return (
    <div
      {...keys}
      {...drop.handlers}
      onFocus={wake.onFocus}
      onPointerMove={wake.onPointerMove}
      role="group"
      aria-label={`${folder.title} folder`}
      data-state={selection?.selected ? "selected" : undefined}
      data-drop-target={drop.over ? "" : undefined}
      className={cn(
        "group relative flex cursor-pointer flex-col gap-2 rounded-lg border border-border bg-card p-3 shadow-xs transition-shadow hover:shadow-md focus-visible:outline-2 focus-visible:outline-ring data-[state=selected]:border-primary",
        drop.over && "border-primary bg-accent",
      )}
      onClick={() => actions.onOpen(folder)}
    >
      <div className="flex items-center justify-between gap-2">
        <span className={cn("opacity-0 transition-opacity group-hover:opacity-100 group-focus-within:opacity-100", selection?.selected && "opacity-100")}>
          {selection && !readOnly && <SelectBox folder={folder} selection={selection} />}
        </span>
        <div onClick={(event) => event.stopPropagation()}>
          <FolderActionsMenu folder={folder} actions={actions} awake={wake.awake} />
        </div>
      </div>
      <TitleBlock folder={folder} />
      {folder.remoteIsShared && (
        <div className="flex flex-wrap items-center gap-2 text-xs text-muted-foreground">
          <OwnerAvatars names={owners} />
          <span>{t("dashboard.sharedWithCount", { count: folder.sharedWithCount ?? 0 })}</span>
        </div>
      )}
      <div className="flex items-center justify-between gap-2 text-xs text-muted-foreground">
        <span>{countText}</span>
        <span>{created}</span>
      </div>
      {record && (
        <div>
          <RecordHere onClick={record} />
        </div>
      )}
    </div>
  );
}, sameItemProps);
