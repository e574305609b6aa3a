// The card of each tour step: progress, title and text, and the controls the step allows.
import { useContext, useEffect, useRef } from "react";
import { useTranslation } from "react-i18next";
import type { TooltipRenderProps } from "react-joyride";
import { Button } from "../ui/button.tsx";
import type { TourStep } from "./steps.ts";
import { TourCallbacksContext } from "./tour-callbacks.ts";

export const TOUR_TITLE_ID = "onboarding-tour-title";
export const TOUR_BODY_ID = "onboarding-tour-body";

export function TourTooltip({ index, size, isLastStep, step, skipProps, primaryProps }: TooltipRenderProps) {
  const { t } = useTranslation();
  const { onAdvance, onBack, onFinish } = useContext(TourCallbacksContext);
  const card = useRef<HTMLDivElement>(null);
  const tourStep = step.data as TourStep;
  const waiting = tourStep.advanceOn !== undefined;
  const progress = t("onboarding.controls.progress", { current: index + 1, total: size });

  useEffect(() => {
    if (!waiting) card.current?.focus({ preventScroll: true });
  }, [tourStep.id, waiting]);

  return (
    <div
      ref={card}
      role="dialog"
      aria-labelledby={TOUR_TITLE_ID}
      aria-describedby={TOUR_BODY_ID}
      tabIndex={-1}
      data-slot="tour-card"
      className="flex w-[min(22rem,calc(100vw-2rem))] flex-col gap-3 rounded-xl border border-border bg-card p-4 text-card-foreground shadow-xl outline-none"
    >
      <p aria-hidden className="text-xs font-medium text-muted-foreground">
        {progress}
      </p>
      <div
        role="progressbar"
        aria-label={progress}
        aria-valuemin={1}
        aria-valuemax={size}
        aria-valuenow={index + 1}
        className="h-1.5 w-full overflow-hidden rounded-full bg-muted"
      >
        <div className="h-full rounded-full bg-primary transition-[width] duration-300 motion-reduce:transition-none" style={{ width: `${((index + 1) / size) * 100}%` }} />
      </div>
      <h2 id={TOUR_TITLE_ID} className="font-heading text-lg font-semibold">
        {t(`onboarding.${tourStep.titleKey}`)}
      </h2>
      <p id={TOUR_BODY_ID} className="text-sm text-muted-foreground">
        {t(`onboarding.${tourStep.bodyKey}`)}
      </p>
      <div className="flex flex-wrap items-center justify-between gap-2 pt-1">
        <Button variant="ghost" size="sm" onClick={skipProps.onClick}>
          {t("onboarding.controls.skip")}
        </Button>
        <div className="flex items-center gap-2">
          {index > 0 && (
            <Button variant="outline" size="sm" onClick={onBack}>
              {t("onboarding.controls.back")}
            </Button>
          )}
          {isLastStep ? (
            <Button size="sm" onClick={onFinish}>
              {t("onboarding.controls.finish")}
            </Button>
          ) : waiting ? (
            <span className="text-sm text-muted-foreground italic">{t("onboarding.controls.waitingForAction")}</span>
          ) : (
            <Button
              size="sm"
              onClick={(event) => {
                primaryProps.onClick(event);
                onAdvance();
              }}
            >
              {t("onboarding.controls.next")}
            </Button>
          )}
        </div>
      </div>
    </div>
  );
}
