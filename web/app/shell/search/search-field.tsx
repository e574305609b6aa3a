// The search input with its drop-down of previous searches, shown while the field has the
// focus, the query is empty and there is something to offer.
import { SearchIcon } from "lucide-react";
import { useRef, useState, type Ref } from "react";
import { useTranslation } from "react-i18next";
import { cn } from "../../ui/cn.ts";
import { Input } from "../../ui/input.tsx";
import { SearchHistoryList } from "./search-history-list.tsx";

export interface SearchFieldProps {
  query: string;
  onQueryChange(text: string): void;
  searchHistory: readonly string[];
  onRemoveSearch(text: string): void;
  historyContainerId: string;
  className?: string;
  inputClassName?: string;
  ref?: Ref<HTMLInputElement>;
}

export function SearchField({ query, onQueryChange, searchHistory, onRemoveSearch, historyContainerId, className, inputClassName, ref }: SearchFieldProps) {
  const { t } = useTranslation();
  const [focused, setFocused] = useState(false);
  const [closed, setClosed] = useState(false);
  const input = useRef<HTMLInputElement | null>(null);
  const returningFromDismiss = useRef(false);
  const shown = focused && !closed && query === "" && searchHistory.length > 0;

  const dismiss = () => {
    setClosed(true);
    returningFromDismiss.current = true;
    input.current?.focus();
  };

  return (
    <div
      data-slot="search-field"
      className={cn("relative", className)}
      onFocus={(event) => {
        if (!focused) setFocused(true);
        if (event.target !== input.current) return;
        if (returningFromDismiss.current) returningFromDismiss.current = false;
        else if (!focused) setClosed(false);
      }}
      onBlur={(event) => {
        if (event.relatedTarget instanceof Node && event.currentTarget.contains(event.relatedTarget)) return;
        setFocused(false);
        setClosed(false);
      }}
    >
      <SearchIcon aria-hidden className="pointer-events-none absolute top-1/2 left-3 size-4 -translate-y-1/2 text-muted-foreground" />
      <Input
        ref={(element) => {
          input.current = element;
          if (typeof ref === "function") ref(element);
          else if (ref) ref.current = element;
        }}
        type="search"
        data-tour="search-input"
        placeholder={t("dashboard.searchPlaceholder")}
        aria-label={t("dashboard.searchAriaLabel")}
        aria-expanded={shown}
        aria-controls={shown ? historyContainerId : undefined}
        value={query}
        className={cn("pl-9", inputClassName)}
        onChange={(event) => {
          if (event.target.value === "") setClosed(false);
          onQueryChange(event.target.value);
        }}
        onKeyDown={(event) => {
          if (!shown) return;
          if (event.key === "ArrowDown") {
            event.preventDefault();
            document.getElementById(historyContainerId)?.querySelector<HTMLElement>('[role="option"]')?.focus();
          } else if (event.key === "Escape") {
            event.preventDefault();
            setClosed(true);
          }
        }}
      />
      {shown && (
        <div id={historyContainerId}>
          <SearchHistoryList
            entries={searchHistory}
            onSelect={(text) => {
              onQueryChange(text);
              dismiss();
            }}
            onRemove={onRemoveSearch}
            onDismiss={dismiss}
          />
        </div>
      )}
    </div>
  );
}
