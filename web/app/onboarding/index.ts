// The onboarding tour: its steps, the tour view, the page-tour button and the control context.
export * from "./steps.ts";
export { TourControlContext, useTourControl, type TourControl } from "./tour-control.tsx";
export { PageTourButton } from "./page-tour-button.tsx";
export { OnboardingTour, TARGET_FOCUS_DELAY_MS, targetNotFoundMessage, type OnboardingTourProps } from "./onboarding-tour.tsx";
export { TourTooltip } from "./tour-tooltip.tsx";
