// The drop-down of previous searches: a list box whose rows are reached by the arrow keys only.
import { ClockIcon, XIcon } from "lucide-react";
import { useRef, type KeyboardEvent } from "react";
import { useTranslation } from "react-i18next";

export interface SearchHistoryListProps {
  entries: readonly string[];
  onSelect(text: string): void;
  onRemove(text: string): void;
  onDismiss(): void;
}

export function SearchHistoryList({ entries, onSelect, onRemove, onDismiss }: SearchHistoryListProps) {
  const { t } = useTranslation();
  const entryButtons = useRef<(HTMLButtonElement | null)[]>([]);
  const removeButtons = useRef<(HTMLButtonElement | null)[]>([]);
  const focusEntry = (index: number) => entryButtons.current[index]?.focus();

  // After a removal the list is one shorter: the next entry takes this index.
  const removeAndMove = (index: number) => {
    const text = entries[index] as string;
    const remaining = entries.length - 1;
    onRemove(text);
    if (remaining === 0) onDismiss();
    else requestAnimationFrame(() => focusEntry(index < remaining ? index : index - 1));
  };

  const onEntryKey = (event: KeyboardEvent, index: number) => {
    switch (event.key) {
      case "ArrowDown":
        if (index + 1 < entries.length) focusEntry(index + 1);
        break;
      case "ArrowUp":
        if (index === 0) onDismiss();
        else focusEntry(index - 1);
        break;
      case "ArrowRight":
        removeButtons.current[index]?.focus();
        break;
      case "Delete":
      case "Backspace":
        removeAndMove(index);
        break;
      case "Escape":
        onDismiss();
        break;
      default:
        return;
    }
    event.preventDefault();
  };

  const onRemoveKey = (event: KeyboardEvent, index: number) => {
    switch (event.key) {
      case "ArrowLeft":
        focusEntry(index);
        break;
      case "ArrowDown":
        if (index + 1 < entries.length) focusEntry(index + 1);
        break;
      case "ArrowUp":
        focusEntry(Math.max(0, index - 1));
        break;
      case "Enter":
      case " ":
        removeAndMove(index);
        break;
      case "Escape":
        onDismiss();
        break;
      default:
        return;
    }
    event.preventDefault();
  };

  const keepInputFocus = (event: { preventDefault(): void }) => event.preventDefault();
  const heading = t("search.previousSearches");

  return (
    <div data-slot="search-history" className="absolute inset-x-0 top-full z-50 mt-1 rounded-lg border border-border bg-popover p-1 text-popover-foreground shadow-md">
      <div className="px-2 py-1.5 text-xs font-medium text-muted-foreground" aria-hidden>
        {heading}
      </div>
      <ul role="listbox" aria-label={heading}>
        {entries.map((text, index) => (
          <li key={text} role="presentation" className="flex items-center rounded-md hover:bg-accent">
            <button
              ref={(element) => {
                entryButtons.current[index] = element;
              }}
              type="button"
              role="option"
              aria-selected={false}
              aria-keyshortcuts="Delete"
              tabIndex={-1}
              className="flex min-w-0 flex-1 items-center gap-2 rounded-md px-2 py-1.5 text-left text-sm outline-none focus-visible:bg-accent"
              onMouseDown={keepInputFocus}
              onClick={() => onSelect(text)}
              onKeyDown={(event) => {
                if (event.key === "Enter") {
                  event.preventDefault();
                  onSelect(text);
                } else onEntryKey(event, index);
              }}
            >
              <ClockIcon aria-hidden className="size-3.5 shrink-0 text-muted-foreground" />
              <span className="truncate">{text}</span>
            </button>
            <button
              ref={(element) => {
                removeButtons.current[index] = element;
              }}
              type="button"
              tabIndex={-1}
              aria-label={t("search.removeFromHistory", { term: text })}
              className="flex size-7 shrink-0 items-center justify-center rounded-md text-muted-foreground outline-none hover:text-foreground focus-visible:bg-accent"
              onMouseDown={keepInputFocus}
              onClick={() => onRemove(text)}
              onKeyDown={(event) => onRemoveKey(event, index)}
            >
              <XIcon aria-hidden className="size-3.5" />
            </button>
          </li>
        ))}
      </ul>
    </div>
  );
}
