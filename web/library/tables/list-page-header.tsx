// The head of a full-page library list: Back to the dashboard, the title, the view toggle and
// the search field.
import { useNavigate } from "@tanstack/react-router";
import { ArrowLeftIcon, SearchIcon } from "lucide-react";
import { useTranslation } from "react-i18next";
import { Button, Input } from "../../app/ui/index.ts";
import { ViewToggle, type ListView } from "./view-toggle.tsx";

export interface ListPageHeaderProps {
  title: string;
  view: ListView;
  onViewChange: (view: ListView) => void;
  search: string;
  onSearchChange: (text: string) => void;
  searchPlaceholder: string;
  searchLabel: string;
  tour?: { viewToggle?: string; search?: string };
}

export function ListPageHeader({ title, view, onViewChange, search, onSearchChange, searchPlaceholder, searchLabel, tour }: ListPageHeaderProps) {
  const { t } = useTranslation();
  const navigate = useNavigate();
  return (
    <header className="flex flex-wrap items-center gap-3">
      <Button type="button" variant="ghost" size="sm" onClick={() => void navigate({ to: "/dashboard" })}>
        <ArrowLeftIcon aria-hidden />
        {t("common.back")}
      </Button>
      <h1 className="font-heading text-2xl font-semibold">{title}</h1>
      <div className="flex w-full items-center gap-2 sm:ml-auto sm:w-auto">
        <ViewToggle view={view} onChange={onViewChange} data-tour={tour?.viewToggle} />
        <div className="relative min-w-0 flex-1 sm:w-72 sm:flex-none">
          <SearchIcon aria-hidden className="pointer-events-none absolute left-3 top-1/2 size-4 -translate-y-1/2 text-muted-foreground" />
          <Input
            type="search"
            data-tour={tour?.search}
            className="h-10 pl-9"
            placeholder={searchPlaceholder}
            aria-label={searchLabel}
            value={search}
            onChange={(event) => onSearchChange(event.target.value)}
          />
        </div>
      </div>
    </header>
  );
}
