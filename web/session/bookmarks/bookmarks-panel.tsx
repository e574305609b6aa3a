// The bookmarks panel: one item per bookmark in list order, each seeking to its moment, with its
// colour, its text (cut to a line, "Show more" beyond 40 characters) and an options menu.
import { BookmarkIcon, CheckIcon, EllipsisVerticalIcon } from "lucide-react";
import { useMemo, useState } from "react";
import { useTranslation } from "react-i18next";
import { toast } from "sonner";
import { createLogger } from "../../app/core/logger.ts";
import { Button, cn, DropdownMenu, DropdownMenuContent, DropdownMenuItem, DropdownMenuSeparator, DropdownMenuTrigger, formatDateTime, useDateFormat } from "../../app/ui/index.ts";
import { BOOKMARK_COLOURS, type Bookmark, type BookmarkColour } from "../data/bookmark.ts";
import type { TranscriptWord } from "../data/transcript-word.ts";
import { formatClock } from "../transcript/build-transcript.ts";
import { bookmarkText, sentencesOf } from "./bookmark-text.ts";

const log = createLogger("Bookmarks");

/** Longer texts get the "Show more" toggle. */
export const SHORT_TEXT_LENGTH = 40;

export const bookmarkColourVar = (colour: string) => `var(--color-bookmark-${(BOOKMARK_COLOURS as readonly string[]).includes(colour) ? colour : "blue"})`;

export interface BookmarksPanelProps {
  bookmarks: readonly Bookmark[];
  transcript: readonly TranscriptWord[];
  onSeek(timeMs: number): void;
  /** Absent where bookmarks cannot be changed (a view-only session). */
  onRemove?: (bookmarkId: string) => void;
  onUpdateColour?: (bookmarkId: string, colour: BookmarkColour) => void;
  onAdd?: () => void;
  /** Absent when adding to notes is not available. */
  onAddToNotes?: (text: string) => void;
}

interface ItemProps extends Omit<BookmarksPanelProps, "bookmarks" | "transcript" | "onAdd"> {
  bookmark: Bookmark;
  text: string | null;
  timeMs: number;
  dateFormat: string;
}

function BookmarkItem({ bookmark, text, timeMs, dateFormat, onSeek, onRemove, onUpdateColour, onAddToNotes }: ItemProps) {
  const { t } = useTranslation();
  const [expanded, setExpanded] = useState(false);
  const long = text !== null && text.length > SHORT_TEXT_LENGTH;
  const clock = formatClock(timeMs);
  const copy = async () => {
    if (text === null) return;
    try {
      await navigator.clipboard.writeText(text);
      toast.success(t("session.copiedToClipboard"));
    } catch (error) {
      log.warn("Failed to copy bookmark text", error);
      toast.error(t("common.somethingWentWrong"));
    }
  };
  const hasMenu = onUpdateColour !== undefined || onRemove !== undefined || text !== null;
  return (
    <li
      data-slot="bookmark-item"
      data-colour={bookmark.colour}
      className="group rounded-md border border-border border-l-[3px] bg-card text-card-foreground hover:bg-accent/40"
      style={{ borderLeftColor: bookmarkColourVar(bookmark.colour) }}
      onClick={(event) => {
        // The item's own controls never seek.
        if ((event.target as Element).closest("[data-no-seek]")) return;
        onSeek(timeMs);
      }}
    >
      <div className="flex items-start gap-1 p-2 pb-1">
        <button type="button" className="min-w-0 flex-1 rounded-sm text-left outline-none focus-visible:ring-2 focus-visible:ring-ring" data-slot="bookmark-seek">
          <span className="block text-xs font-semibold tabular-nums">{clock}</span>
          {text !== null && <span className={cn("mt-0.5 block text-sm", expanded ? "whitespace-normal break-words" : "truncate")}>{text}</span>}
        </button>
        {hasMenu && (
          <DropdownMenu>
            <DropdownMenuTrigger asChild>
              <Button data-no-seek variant="ghost" size="icon-xs" aria-label={t("session.bookmarkOptions")}>
                <EllipsisVerticalIcon aria-hidden />
              </Button>
            </DropdownMenuTrigger>
            <DropdownMenuContent align="end" data-no-seek>
              {onUpdateColour && (
                <div role="group" aria-label={t("session.bookmarkColour")} className="flex gap-1 px-1 py-1">
                  {BOOKMARK_COLOURS.map((colour) => (
                    <DropdownMenuItem
                      key={colour}
                      aria-label={t(`colour.${colour}`)}
                      className="size-7 justify-center rounded-full p-0"
                      onSelect={() => onUpdateColour(bookmark.id, colour)}
                    >
                      <span aria-hidden className="flex size-5 items-center justify-center rounded-full text-white" style={{ background: bookmarkColourVar(colour) }}>
                        {bookmark.colour === colour && <CheckIcon className="size-3.5" />}
                      </span>
                    </DropdownMenuItem>
                  ))}
                </div>
              )}
              {text !== null && <DropdownMenuItem onSelect={() => void copy()}>{t("session.copyBookmarkText")}</DropdownMenuItem>}
              {text !== null && onAddToNotes && <DropdownMenuItem onSelect={() => onAddToNotes(text)}>{t("session.addToNotes")}</DropdownMenuItem>}
              {onRemove && (
                <>
                  <DropdownMenuSeparator />
                  <DropdownMenuItem variant="destructive" onSelect={() => onRemove(bookmark.id)}>
                    {t("session.removeBookmark")}
                  </DropdownMenuItem>
                </>
              )}
            </DropdownMenuContent>
          </DropdownMenu>
        )}
      </div>
      <div className="flex items-center gap-2 px-2 pb-2 text-xs text-muted-foreground">
        {long && (
          <button type="button" data-no-seek className="rounded-sm font-medium text-primary underline-offset-2 hover:underline focus-visible:ring-2 focus-visible:ring-ring outline-none" aria-expanded={expanded} onClick={() => setExpanded(!expanded)}>
            {expanded ? t("common.showLess") : t("common.showMore")}
          </button>
        )}
        <span className="ml-auto tabular-nums" data-slot="bookmark-updated">
          {formatDateTime(bookmark.updatedAt, dateFormat)}
        </span>
      </div>
    </li>
  );
}

export function BookmarksPanel({ bookmarks, transcript, onAdd, ...actions }: BookmarksPanelProps) {
  const { t } = useTranslation();
  const dateFormat = useDateFormat();
  const sentences = useMemo(() => sentencesOf(transcript), [transcript]);
  return (
    <section role="region" aria-label={t("session.bookmarksPanelLabel")} data-slot="bookmarks-panel" className="h-full min-h-0 overflow-y-auto p-2">
      {bookmarks.length === 0 ? (
        <div className="flex h-full flex-col items-center justify-center gap-3 p-4 text-center text-sm text-muted-foreground">
          <BookmarkIcon aria-hidden className="size-8" />
          <p>{t("session.noBookmarks")}</p>
          {onAdd && (
            <Button size="sm" variant="outline" onClick={onAdd}>
              {t("session.addBookmark")}
            </Button>
          )}
        </div>
      ) : (
        <ul className="flex flex-col gap-2">
          {bookmarks.map((bookmark) => {
            const shown = bookmarkText(transcript, bookmark.wordIndex, bookmark.timestamp, sentences);
            return <BookmarkItem key={bookmark.id} bookmark={bookmark} text={shown.text} timeMs={shown.timeMs} dateFormat={dateFormat} {...actions} />;
          })}
        </ul>
      )}
    </section>
  );
}
