// The viewer's header: back, the title (a button that turns into a field when renaming is
// allowed) and the "View only" badge.
import { ArrowLeftIcon } from "lucide-react";
import { useRef, useState, type ReactNode } from "react";
import { useTranslation } from "react-i18next";
import { Button, Input } from "../../app/ui/index.ts";

export const TITLE_MAX_LENGTH = 50;

export interface ViewerHeaderProps {
  title: string;
  readOnly: boolean;
  onBack(): void;
  /** Present when the title may be renamed; resolves false when the rename failed. */
  onRename?: (title: string) => Promise<boolean>;
  /** The details button, after the title. */
  details?: ReactNode;
}

export function ViewerHeader({ title, readOnly, onBack, onRename, details }: ViewerHeaderProps) {
  const { t } = useTranslation();
  const [editing, setEditing] = useState(false);
  const [draft, setDraft] = useState(title);
  const [shownTitle, setShownTitle] = useState<string | null>(null);
  const titleButton = useRef<HTMLButtonElement>(null);
  const finishing = useRef(false);
  const visible = shownTitle ?? title;

  const stopEditing = () => {
    setEditing(false);
    requestAnimationFrame(() => titleButton.current?.focus());
  };
  const commit = () => {
    if (finishing.current) return;
    finishing.current = true;
    const next = draft.trim();
    stopEditing();
    if (next === "" || next === title || !onRename) return;
    setShownTitle(next);
    void onRename(next).then(() => setShownTitle(null));
  };
  const cancel = () => {
    finishing.current = true;
    stopEditing();
  };

  return (
    <header data-tour="session-header" className="flex min-w-0 items-center gap-2 border-b border-border px-3 py-2">
      <Button variant="ghost" size="sm" onClick={onBack}>
        <ArrowLeftIcon aria-hidden />
        {t("common.back")}
      </Button>
      {editing ? (
        <Input
          autoFocus
          aria-label={t("session.sessionTitle")}
          className="h-9 max-w-md text-lg font-semibold"
          maxLength={TITLE_MAX_LENGTH}
          value={draft}
          onFocus={(event) => event.currentTarget.select()}
          onChange={(event) => setDraft(event.target.value.slice(0, TITLE_MAX_LENGTH))}
          onBlur={commit}
          onKeyDown={(event) => {
            if (event.key === "Enter") {
              event.preventDefault();
              commit();
            } else if (event.key === "Escape") {
              event.preventDefault();
              event.stopPropagation();
              cancel();
            }
          }}
        />
      ) : onRename && !readOnly ? (
        <h1 className="min-w-0 text-lg font-semibold">
          <button
            ref={titleButton}
            type="button"
            title={t("session.editTitle")}
            aria-label={`${visible}, ${t("session.editTitle")}`}
            className="max-w-full truncate rounded px-1 text-left hover:bg-accent focus-visible:outline-2 focus-visible:outline-ring"
            onClick={() => {
              finishing.current = false;
              setDraft(visible);
              setEditing(true);
            }}
          >
            {visible}
          </button>
        </h1>
      ) : (
        <h1 className="min-w-0 truncate px-1 text-lg font-semibold">{visible}</h1>
      )}
      {details}
      {readOnly && (
        <span className="ml-1 shrink-0 rounded-full bg-muted px-2 py-0.5 text-xs font-medium text-muted-foreground">
          <span aria-hidden>{t("session.readOnlyBadge")}</span>
          <span className="sr-only">{t("session.readOnlyDescription")}</span>
        </span>
      )}
    </header>
  );
}
