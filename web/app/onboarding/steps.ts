// The tours' steps: the main tour across the pages, the short page tours, and the lookups that
// pick a page tour for a path. Pages mark the elements a step points at with `data-tour`.

export type TourPlacement = "center" | "top" | "bottom" | "right";
export type TourCondition = "hasFolders" | "hasSharedFolders";
export type TourAdvance =
  | "route-change"
  | "recording-started"
  | "recording-discard-confirm-opened"
  | "recording-discarded"
  | "folder-dialog-opened"
  | "folder-dialog-closed"
  | "settings-opened"
  | "settings-closed";
export type TourSettingsTab = "account" | "support" | "customisation" | "shortcuts" | "whats-new";

export interface TourStep {
  id: string;
  /** "[data-tour='…']", or "body" for a centred card without spotlight. */
  target: string;
  placement: TourPlacement;
  /** Below the "onboarding" group of the catalogs. */
  titleKey: string;
  bodyKey: string;
  /** "$name" segments match any one segment; no route: any page. */
  route?: string;
  module?: string;
  /** What moves the tour on; none: the Next button. */
  advanceOn?: TourAdvance;
  condition?: TourCondition;
  settingsTab?: TourSettingsTab;
}

export type TourConditions = Record<TourCondition, boolean>;

export const BODY_TARGET = "body";
export const SETTINGS_TOUR = "settings";

const mark = (name: string) => `[data-tour='${name}']`;
const bodyKeyOf = (titleKey: string) => (titleKey.endsWith(".title") ? titleKey.replace(/\.title$/, ".body") : titleKey.replace(/Title$/, "Body"));

type StepRow = [id: string, target: string | null, placement: TourPlacement, titleKey: string, extra?: Partial<Omit<TourStep, "id" | "target" | "placement" | "titleKey" | "bodyKey">>];

function stepsOf(rows: readonly StepRow[]): TourStep[] {
  return rows.map(([id, target, placement, titleKey, extra]) => ({ id, target: target === null ? BODY_TARGET : mark(target), placement, titleKey, bodyKey: bodyKeyOf(titleKey), ...extra }));
}

const home = { route: "/dashboard", module: "/dashboard" } as const;
const dashboard = { route: "/dashboard" } as const;

const MAIN_TOUR: readonly TourStep[] = stepsOf([
  ["welcome", null, "center", "welcome.title", dashboard],
  ["sidebar-overview", "sidebar", "right", "sidebar.overviewTitle", home],
  ["sidebar-home", "sidebar-home", "right", "sidebar.homeTitle", home],
  ["sidebar-archive", "sidebar-archive", "right", "sidebar.archiveTitle", home],
  ["sidebar-settings", "sidebar-settings", "right", "sidebar.settingsTitle", home],
  ["sidebar-sign-out", "sidebar-sign-out", "right", "sidebar.signOutTitle", home],
  ["sessions-table", "sessions-table", "top", "dashboard.sessionsTitle", home],
  ["search-input", "search-input", "bottom", "dashboard.searchTitle", home],
  ["folders-section", "folders-section", "top", "dashboard.foldersTitle", { ...home, condition: "hasFolders" }],
  ["shared-folders-section", "shared-folders-section", "top", "dashboard.sharedFoldersTitle", { ...home, condition: "hasSharedFolders" }],
  ["record-button", "record-button", "bottom", "recording.buttonTitle", { ...dashboard, advanceOn: "route-change" }],
  ["recording-controls", "recording-controls", "top", "recording.controlsTitle", { route: "/record", module: "/record" }],
  ["recording-start", "recording-toggle", "top", "recording.startTitle", { route: "/record", advanceOn: "recording-started" }],
  ["recording-discard", "recording-discard", "top", "recording.discardTitle", { route: "/record", advanceOn: "recording-discard-confirm-opened" }],
  ["recording-discard-confirm", "discard-confirm-button", "top", "recording.discardConfirmTitle", { route: "/record", advanceOn: "recording-discarded" }],
  ["upload-button", "upload-button", "bottom", "upload.buttonTitle", { ...dashboard, advanceOn: "route-change" }],
  ["upload-intro", "upload-drop-zone", "top", "upload.introTitle", { route: "/upload", module: "/upload" }],
  ["upload-supplementary", null, "center", "upload.supplementaryTitle", { route: "/upload" }],
  ["upload-back-home", "sidebar-home", "right", "upload.backHomeTitle", { route: "/upload", advanceOn: "route-change" }],
  ["new-folder-button", "new-folder-button", "bottom", "folders.buttonTitle", { ...dashboard, advanceOn: "folder-dialog-opened" }],
  ["folder-dialog", "folder-dialog", "bottom", "folders.dialogTitle", dashboard],
  ["settings-open", "sidebar-settings", "right", "settings.openTitle", { ...dashboard, advanceOn: "settings-opened" }],
  ["settings-account", "settings-tab-account", "right", "settings.accountTitle", { ...dashboard, settingsTab: "account" }],
  ["settings-support", "settings-tab-support", "right", "settings.supportTitle", { ...dashboard, settingsTab: "support" }],
  ["settings-customisation", "settings-tab-customisation", "right", "settings.customisationTitle", { ...dashboard, settingsTab: "customisation" }],
  ["settings-shortcuts", "settings-tab-shortcuts", "right", "settings.shortcutsTitle", { ...dashboard, settingsTab: "shortcuts" }],
  ["settings-whats-new", "settings-tab-whats-new", "right", "settings.whatsNewTitle", { ...dashboard, settingsTab: "whats-new" }],
  ["settings-close", "settings-close", "bottom", "settings.closeTitle", { ...dashboard, advanceOn: "settings-closed" }],
  ["outro-sign-out", "sidebar-sign-out", "right", "outro.signOutTitle", dashboard],
  ["outro-finish", null, "center", "outro.finishTitle", dashboard],
]);

export const MODULE_INTRO_STEP: TourStep = { id: "module-intro", target: BODY_TARGET, placement: "center", titleKey: "moduleIntroTitle", bodyKey: "moduleIntroBody" };

const settingsModuleSteps = MAIN_TOUR.filter((step) => step.settingsTab !== undefined).map(({ route: _route, ...step }): TourStep => ({
  ...step,
  id: step.id.replace(/^settings-/, "settings-module-"),
  module: SETTINGS_TOUR,
}));

const archive = { route: "/archive", module: "/archive" } as const;
const session = { route: "/session/$sessionId", module: "/session/$sessionId" } as const;

/** The page tours with steps of their own; the others reuse main-tour steps by `module`. */
const PAGE_TOURS: Readonly<Record<string, readonly TourStep[]>> = {
  [SETTINGS_TOUR]: settingsModuleSteps,
  "/archive": stepsOf([
    ["archive-intro", "archive-list", "bottom", "archive.introTitle", archive],
    ["archive-view-toggle", "archive-view-toggle", "bottom", "archive.viewTitle", archive],
    ["archive-search", "archive-search", "bottom", "archive.searchTitle", archive],
  ]),
  "/session/$sessionId": stepsOf([
    ["session-header", "session-header", "bottom", "session.headerTitle", session],
    ["session-panels", "session-panels", "bottom", "session.panelsTitle", session],
  ]),
};

const holds = (step: TourStep, conditions: TourConditions) => step.condition === undefined || conditions[step.condition];

export function mainTourSteps(conditions: TourConditions): TourStep[] {
  return MAIN_TOUR.filter((step) => holds(step, conditions));
}

function pageTourTable(key: string): readonly TourStep[] {
  return Object.hasOwn(PAGE_TOURS, key) ? PAGE_TOURS[key] : MAIN_TOUR.filter((step) => step.module === key);
}

export function pageTourSteps(key: string, conditions: TourConditions): TourStep[] {
  const steps = pageTourTable(key).filter((step) => holds(step, conditions));
  return steps.length === 0 ? [] : [MODULE_INTRO_STEP, ...steps];
}

export function hasPageTour(key: string): boolean {
  return pageTourTable(key).length > 0;
}

export function routeMatches(route: string | undefined, path: string): boolean {
  if (route === undefined) return true;
  if (!route.includes("$")) return route === path;
  const wanted = route.split("/");
  const given = path.split("/");
  return wanted.length === given.length && wanted.every((segment, index) => segment === given[index] || segment.startsWith("$"));
}

const CANDIDATE_MODULES: readonly string[] = [
  ...new Set([...Object.keys(PAGE_TOURS), ...MAIN_TOUR.flatMap((step) => (step.module === undefined ? [] : [step.module]))]),
];

/** The page tour offered on `path`, if any (the settings tour belongs to its dialog, not a page). */
export function pageTourModuleFor(path: string): string | null {
  return CANDIDATE_MODULES.find((key) => key !== SETTINGS_TOUR && key.startsWith("/") && routeMatches(key, path) && hasPageTour(key)) ?? null;
}
