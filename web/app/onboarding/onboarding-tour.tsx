// The tour view over react-joyride: the store's step index drives it, it shows only on its step's
// route, and it ends rather than leave an overlay over a step whose element is not there.
import { useEffect, useMemo, useRef } from "react";
import { useTranslation } from "react-i18next";
import { ACTIONS, EVENTS, Joyride, STATUS, type EventData, type Step } from "react-joyride";
import { MAIN_CONTENT_ID } from "../ui/focus.ts";
import { BODY_TARGET, mainTourSteps, pageTourSteps, routeMatches, type TourConditions, type TourStep } from "./steps.ts";
import { TourCallbacksContext, type TourCallbacks } from "./tour-callbacks.ts";
import { TourTooltip } from "./tour-tooltip.tsx";

export interface OnboardingTourProps extends TourCallbacks {
  run: boolean;
  stepIndex: number;
  pathname: string;
  /** The page tour's key; null for the main tour. */
  moduleRoute: string | null;
  conditions: TourConditions;
}

export const TARGET_FOCUS_DELAY_MS = 400;
const Z_INDEX = 10_000;
const OVERLAY_COLOUR = "rgba(0, 0, 0, 0.65)";
const FOCUSABLE = 'button:not([disabled]), a[href], input:not([disabled]), select:not([disabled]), textarea:not([disabled]), [tabindex]:not([tabindex="-1"])';

export const targetNotFoundMessage = (index: number) => `Tour target not found at step ${index} - ending tour to avoid a stuck overlay.`;

/** The element of a step that waits for the user takes the focus, or else the first focusable inside it. */
function focusTarget(selector: string): void {
  const element = document.querySelector<HTMLElement>(selector);
  if (!element) return;
  element.scrollIntoView({ block: "nearest" });
  element.focus({ preventScroll: true });
  if (document.activeElement !== element) element.querySelector<HTMLElement>(FOCUSABLE)?.focus({ preventScroll: true });
}

function joyrideStep(step: TourStep, body: string): Step {
  return {
    id: step.id,
    target: step.target,
    placement: step.placement,
    content: body,
    data: step,
    // The press a waiting step asks for reaches its element; presses elsewhere stay on the overlay.
    blockTargetInteraction: step.advanceOn === undefined,
  };
}

export function OnboardingTour({ run, stepIndex, pathname, moduleRoute, conditions, onFinish, onAdvance, onBack }: OnboardingTourProps) {
  const { t } = useTranslation();
  const steps = useMemo(() => (moduleRoute === null ? mainTourSteps(conditions) : pageTourSteps(moduleRoute, conditions)), [moduleRoute, conditions]);
  const current = steps.at(stepIndex) ?? null;
  const shown = run && current !== null && stepIndex >= 0 && routeMatches(current.route, pathname);
  const callbacks = useMemo(() => ({ onFinish, onAdvance, onBack }), [onFinish, onAdvance, onBack]);
  const finish = useRef(onFinish);
  finish.current = onFinish;

  const librarySteps = useMemo(() => steps.map((step) => joyrideStep(step, t(`onboarding.${step.bodyKey}`))), [steps, t]);
  const locale = useMemo(
    () => ({
      back: t("onboarding.controls.back"),
      close: t("onboarding.controls.close"),
      last: t("onboarding.controls.finish"),
      next: t("onboarding.controls.next"),
      skip: t("onboarding.controls.skip"),
    }),
    [t],
  );

  // A running tour without a step to show (the list shrank under it) would wait for ever.
  useEffect(() => {
    if (run && current === null) finish.current();
  }, [run, current]);

  useEffect(() => {
    if (!run) return;
    const cancel = (event: DragEvent) => event.preventDefault();
    document.addEventListener("dragstart", cancel, true);
    return () => document.removeEventListener("dragstart", cancel, true);
  }, [run]);

  const waitingTarget = current !== null && shown && current.advanceOn !== undefined && current.target !== BODY_TARGET ? current.target : null;
  useEffect(() => {
    if (waitingTarget === null) return;
    const timer = setTimeout(() => focusTarget(waitingTarget), TARGET_FOCUS_DELAY_MS);
    return () => clearTimeout(timer);
  }, [waitingTarget, stepIndex]);

  // Nothing left focused when the tour ends: the content region takes the focus.
  const wasRunning = useRef(run);
  useEffect(() => {
    if (run || !wasRunning.current) {
      wasRunning.current = run;
      return;
    }
    wasRunning.current = false;
    const timer = setTimeout(() => {
      if (document.activeElement === null || document.activeElement === document.body) document.getElementById(MAIN_CONTENT_ID)?.focus({ preventScroll: true });
    }, 0);
    return () => clearTimeout(timer);
  }, [run]);

  const onEvent = (data: EventData) => {
    if (data.type === EVENTS.TARGET_NOT_FOUND) {
      // Said on the console whatever the log threshold: a tour that ends by itself needs a reason.
      console.warn(targetNotFoundMessage(data.index));
      onFinish();
      return;
    }
    if (data.status === STATUS.FINISHED || data.status === STATUS.SKIPPED || (data.action === ACTIONS.CLOSE && data.type === EVENTS.STEP_AFTER)) onFinish();
  };

  if (!run || librarySteps.length === 0) return null;
  return (
    <TourCallbacksContext.Provider value={callbacks}>
      <Joyride
        run={shown}
        steps={librarySteps}
        stepIndex={Math.min(Math.max(stepIndex, 0), librarySteps.length - 1)}
        continuous
        scrollToFirstStep
        onEvent={onEvent}
        locale={locale}
        tooltipComponent={TourTooltip}
        options={{
          skipBeacon: true,
          zIndex: Z_INDEX,
          overlayColor: OVERLAY_COLOUR,
          primaryColor: "var(--color-primary)",
          arrowColor: "var(--color-card)",
          backgroundColor: "var(--color-card)",
          textColor: "var(--color-card-foreground)",
          overlayClickAction: false,
          dismissKeyAction: "close",
          buttons: ["back", "skip", "primary"],
        }}
      />
    </TourCallbacksContext.Provider>
  );
}
