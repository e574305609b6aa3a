// The sidebar's entry to the tour of the page shown, when that page has one.
import { CircleHelpIcon } from "lucide-react";
import { useTranslation } from "react-i18next";
import { pageTourModuleFor, useTourControl } from "../../onboarding/index.ts";
import { itemClass, WithTooltip } from "./item.tsx";

export function TourEntry({ currentPath, expanded, onBeforeStart }: { currentPath: string; expanded: boolean; onBeforeStart(): void }) {
  const { t } = useTranslation();
  const { startModule } = useTourControl();
  const tour = pageTourModuleFor(currentPath);
  if (tour === null) return null;
  const label = t("onboarding.replayPageTour");
  return (
    <WithTooltip label={label}>
      <button
        type="button"
        data-slot="button"
        data-tour="sidebar-tour"
        aria-label={label}
        className={itemClass(false, expanded)}
        onClick={(event) => {
          onBeforeStart();
          startModule(tour);
          event.currentTarget.blur();
        }}
      >
        <CircleHelpIcon aria-hidden className="size-5 shrink-0" />
        {expanded && <span className="truncate">{t("nav.tour")}</span>}
      </button>
    </WithTooltip>
  );
}
