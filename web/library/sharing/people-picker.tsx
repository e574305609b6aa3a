// Search for people to add: a combobox over a list of several choices, fed by a debounced search
// that aborts the one before it, with further pages as the end of the list comes into view and,
// for viewers, an invitation of someone who is not found.
import { SearchIcon } from "lucide-react";
import { useCallback, useEffect, useId, useMemo, useRef, useState, type KeyboardEvent } from "react";
import { useTranslation } from "react-i18next";
import { toast } from "sonner";
import { createLogger } from "../../app/core/logger.ts";
import { Button, cn, Input, Spinner, useDebouncedValue } from "../../app/ui/index.ts";
import type { FolderAccessGrant, StudentRecord } from "../folders/access-records.ts";
import type { InviteFunction, SearchFunction } from "./access-functions.ts";
import { InviteUserDialog } from "./invite-user-dialog.tsx";

const log = createLogger("PeoplePicker");

export const PICKER_DEBOUNCE_MS = 250;

export interface PickedPerson {
  userId: string;
}

export interface PeoplePickerProps {
  picked: readonly PickedPerson[];
  onPickedChange: (picked: PickedPerson[]) => void;
  existingGrants: readonly FolderAccessGrant[];
  failedIds: ReadonlySet<string>;
  /** A taller result list. */
  compact?: boolean;
  onResolved: (people: StudentRecord[]) => void;
  search: SearchFunction;
  invite?: InviteFunction;
}

export const fullNameOf = (person: Pick<StudentRecord, "firstName" | "lastName">): string => `${person.firstName} ${person.lastName}`.trim();

const isAbort = (error: unknown) => error instanceof DOMException && error.name === "AbortError";

export function PeoplePicker({ picked, onPickedChange, failedIds, compact = false, onResolved, search, invite }: PeoplePickerProps) {
  const { t } = useTranslation();
  const listId = useId();
  const root = useRef<HTMLDivElement>(null);
  const list = useRef<HTMLUListElement>(null);
  const marker = useRef<HTMLLIElement>(null);
  const [query, setQuery] = useState("");
  const [open, setOpen] = useState(false);
  const [results, setResults] = useState<StudentRecord[]>([]);
  const [nextCursor, setNextCursor] = useState<string | null>(null);
  const [searched, setSearched] = useState(false);
  const [loading, setLoading] = useState(false);
  const [loadingMore, setLoadingMore] = useState(false);
  const [active, setActive] = useState(-1);
  const [inviting, setInviting] = useState(false);
  const running = useRef<AbortController | null>(null);
  const debounced = useDebouncedValue(query, PICKER_DEBOUNCE_MS);

  // Searches read the picked ids of their moment without restarting when they change.
  const pickedRef = useRef(picked);
  pickedRef.current = picked;
  const calls = useRef({ search, onResolved });
  calls.current = { search, onResolved };

  const runSearch = useCallback(async (text: string, cursor: string | null) => {
    running.current?.abort();
    const controller = new AbortController();
    running.current = controller;
    if (cursor === null) setLoading(true);
    else setLoadingMore(true);
    const pickedIds = pickedRef.current.map((person) => person.userId);
    try {
      const page = await calls.current.search({ query: text, cursor, userIds: pickedIds, signal: controller.signal });
      if (controller.signal.aborted) return;
      setResults((current) => (cursor === null ? page.students : [...current, ...page.students]));
      setNextCursor(page.nextCursor);
      setSearched(true);
      const wanted = new Set(pickedRef.current.map((person) => person.userId));
      const found = page.students.filter((student) => wanted.has(student.userId));
      if (found.length > 0) calls.current.onResolved(found);
    } catch (error) {
      if (controller.signal.aborted || isAbort(error)) return;
      log.warn("People search failed", error);
      if (cursor === null) setResults([]);
      toast.error(t("folder.share.errorGeneric"));
    } finally {
      if (running.current === controller) {
        running.current = null;
        setLoading(false);
        setLoadingMore(false);
      }
    }
  }, [t]);

  useEffect(() => {
    void runSearch(debounced, null);
  }, [debounced, runSearch]);

  useEffect(() => () => running.current?.abort(), []);

  const pickedIds = useMemo(() => new Set(picked.map((person) => person.userId)), [picked]);
  const options = useMemo(() => results.filter((person) => !pickedIds.has(person.userId)), [results, pickedIds]);
  const trimmed = query.trim();

  useEffect(() => {
    if (active >= options.length) setActive(options.length - 1);
  }, [active, options.length]);

  // A pointer press outside the picker closes the list.
  useEffect(() => {
    if (!open) return;
    const onPointerDown = (event: PointerEvent) => {
      if (root.current && !root.current.contains(event.target as Node)) setOpen(false);
    };
    document.addEventListener("pointerdown", onPointerDown);
    return () => document.removeEventListener("pointerdown", onPointerDown);
  }, [open]);

  // Escape with the list open closes only the list: the dialog around listens on the document in
  // the capture phase, so the key is stopped on the window before it gets there.
  useEffect(() => {
    if (!open) return;
    const onKey = (event: globalThis.KeyboardEvent) => {
      if (event.key !== "Escape" || !root.current?.contains(event.target as Node)) return;
      event.stopPropagation();
      event.preventDefault();
      setOpen(false);
      setActive(-1);
    };
    window.addEventListener("keydown", onKey, true);
    return () => window.removeEventListener("keydown", onKey, true);
  }, [open]);

  // Further pages: when the end marker is at least 10 % within the list.
  useEffect(() => {
    const target = marker.current;
    if (!open || !target || nextCursor === null || loadingMore || loading) return;
    const observer = new IntersectionObserver(
      (entries) => {
        if (entries.some((entry) => entry.isIntersecting)) void runSearch(debounced, nextCursor);
      },
      { root: list.current, threshold: 0.1 },
    );
    observer.observe(target);
    return () => observer.disconnect();
  }, [open, nextCursor, loadingMore, loading, debounced, runSearch]);

  useEffect(() => {
    if (active < 0) return;
    list.current?.querySelector<HTMLElement>(`[data-index="${active}"]`)?.scrollIntoView({ block: "nearest" });
  }, [active]);

  const choose = (person: StudentRecord) => {
    onResolved([person]);
    onPickedChange([...picked, { userId: person.userId }]);
  };

  const onKeyDown = (event: KeyboardEvent<HTMLInputElement>) => {
    if (event.key === "ArrowDown") {
      event.preventDefault();
      if (!open) setOpen(true);
      else setActive((index) => Math.min(index + 1, options.length - 1));
    } else if (event.key === "ArrowUp") {
      event.preventDefault();
      setActive((index) => Math.max(index - 1, -1));
    } else if (event.key === "Enter") {
      // Never submits the surrounding form.
      event.preventDefault();
      const person = options[active];
      if (open && person) choose(person);
    }
  };

  let content: React.ReactNode = null;
  if (loading && results.length === 0) content = <li className="px-3 py-2 text-sm text-muted-foreground">{t("folder.share.loading")}</li>;
  else if (searched && options.length === 0 && trimmed !== "")
    content = (
      <li className="flex items-center justify-between gap-2 px-3 py-2 text-sm text-muted-foreground">
        <span>{`${t("folder.share.emptyResults")} "${trimmed}"`}</span>
        {invite && (
          <Button
            type="button"
            size="sm"
            variant="outline"
            onClick={() => {
              setOpen(false);
              setInviting(true);
            }}
          >
            {t("folder.share.add")}
          </Button>
        )}
      </li>
    );
  else if (searched && results.length === 0) content = <li className="px-3 py-2 text-sm text-muted-foreground">{t("folder.share.noUsers")}</li>;
  else if (searched && options.length === 0 && nextCursor === null) content = <li className="px-3 py-2 text-sm text-muted-foreground">{t("folder.share.noMoreUsers")}</li>;

  const activeId = active >= 0 && options[active] ? `${listId}-option-${options[active].userId}` : undefined;

  return (
    <div ref={root} className="relative flex flex-col gap-2">
      <div className="relative">
        <SearchIcon aria-hidden className="pointer-events-none absolute left-3 top-1/2 size-4 -translate-y-1/2 text-muted-foreground" />
        <Input
          role="combobox"
          autoFocus
          aria-expanded={open}
          aria-controls={listId}
          aria-autocomplete="list"
          aria-activedescendant={open ? activeId : undefined}
          aria-label={t("folder.share.searchPlaceholder")}
          placeholder={t("folder.share.searchPlaceholder")}
          className="h-10 pl-9"
          value={query}
          onChange={(event) => {
            setQuery(event.target.value);
            setActive(-1);
            setOpen(true);
          }}
          onClick={() => setOpen(true)}
          onKeyDown={onKeyDown}
        />
      </div>
      <ul
        ref={list}
        id={listId}
        role="listbox"
        aria-multiselectable="true"
        aria-label={t("folder.share.resultsListLabel")}
        hidden={!open}
        className={cn("absolute top-full right-0 left-0 z-20 mt-1 overflow-y-auto rounded-md border border-border bg-popover text-popover-foreground shadow-md", compact ? "max-h-80" : "max-h-56")}
      >
        {content}
        {options.map((person, index) => (
          <li
            key={person.userId}
            id={`${listId}-option-${person.userId}`}
            data-index={index}
            role="option"
            aria-selected={false}
            aria-label={t("folder.share.selectUser", { name: fullNameOf(person) })}
            className={cn("flex cursor-pointer items-center justify-between gap-2 px-3 py-2 text-sm hover:bg-accent hover:text-accent-foreground", index === active && "bg-accent text-accent-foreground")}
            onPointerDown={(event) => event.preventDefault()}
            onClick={() => choose(person)}
          >
            <span className="flex min-w-0 flex-col">
              <span className="truncate font-medium">{fullNameOf(person)}</span>
              <span className="truncate text-xs text-muted-foreground">{person.email}</span>
            </span>
            {failedIds.has(person.userId) && <FailedBadge />}
          </li>
        ))}
        {nextCursor !== null && (
          <li ref={marker} aria-hidden className="flex h-8 items-center justify-center">
            {loadingMore && <Spinner className="size-4" />}
          </li>
        )}
      </ul>
      {invite && (
        // The invite form is portalled, but React still bubbles its submit to the dialog's form.
        <div className="contents" onSubmit={(event) => event.stopPropagation()}>
        <InviteUserDialog
          open={inviting}
          onOpenChange={setInviting}
          query={query}
          invite={invite}
          onInvited={(person) => {
            onResolved([person]);
            onPickedChange([...pickedRef.current, { userId: person.userId }]);
            setOpen(true);
          }}
          onAlreadyInOrganisation={() => setOpen(true)}
        />
        </div>
      )}
    </div>
  );
}

export function FailedBadge() {
  const { t } = useTranslation();
  return <span className="shrink-0 rounded-full border border-status-error-border bg-status-error-subtle px-2 py-0.5 text-xs font-medium text-status-error-foreground">{t("folder.share.grantError")}</span>;
}
