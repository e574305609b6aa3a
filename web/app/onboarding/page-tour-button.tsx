// The question-mark button that starts the tour of the page (or dialog) it sits on; the focus
// comes back to it when that tour ends.
import { CircleHelpIcon } from "lucide-react";
import { useEffect, useRef, type MouseEvent } from "react";
import { useTranslation } from "react-i18next";
import { Button } from "../ui/button.tsx";
import { cn } from "../ui/cn.ts";
import { Tooltip, TooltipContent, TooltipTrigger } from "../ui/tooltip.tsx";
import { hasPageTour } from "./steps.ts";
import { useTourControl } from "./tour-control.tsx";

/**
 * The tour a button started, kept outside the button: a dialog that turns modal or not as a tour
 * starts or ends draws its content, the button included, anew.
 */
let startedBy: string | null = null;

/**
 * Focus back after the tour it started, and the click that a held Enter key fires on a button
 * that just took the focus is not a fresh press: it would start the tour again at once.
 */
function useFocusReturn(moduleKey: string, running: boolean) {
  const button = useRef<HTMLButtonElement>(null);
  const ignoreSyntheticClick = useRef(false);

  useEffect(() => {
    if (running || startedBy !== moduleKey) return;
    startedBy = null;
    ignoreSyntheticClick.current = true;
    // After the turn in which the tour ends, when what moves the focus on a dialog's change is done.
    const timer = setTimeout(() => button.current?.focus(), 0);
    return () => clearTimeout(timer);
  }, [running, moduleKey]);

  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if (!event.repeat) ignoreSyntheticClick.current = false;
    };
    document.addEventListener("keydown", onKey, true);
    return () => document.removeEventListener("keydown", onKey, true);
  }, []);

  /** False for the one click that is to be ignored. */
  const accept = (event: MouseEvent) => {
    const ignored = ignoreSyntheticClick.current && event.detail === 0;
    ignoreSyntheticClick.current = false;
    return !ignored;
  };
  const markStarted = () => {
    startedBy = moduleKey;
    button.current?.blur();
  };
  return { button, accept, markStarted };
}

export function PageTourButton({ moduleKey, className }: { moduleKey: string; className?: string }) {
  const { t } = useTranslation();
  const { running, startModule } = useTourControl();
  const { button, accept, markStarted } = useFocusReturn(moduleKey, running);
  if (!hasPageTour(moduleKey)) return null;
  const label = t("onboarding.replayPageTour");
  return (
    <Tooltip>
      <TooltipTrigger asChild>
        <Button
          ref={button}
          variant="outline"
          size="icon-sm"
          data-slot="page-tour-button"
          aria-label={label}
          className={cn("rounded-full", className)}
          onClick={(event) => {
            if (!accept(event)) return;
            startModule(moduleKey);
            markStarted();
          }}
        >
          <CircleHelpIcon aria-hidden className="size-4" />
        </Button>
      </TooltipTrigger>
      <TooltipContent>{label}</TooltipContent>
    </Tooltip>
  );
}
