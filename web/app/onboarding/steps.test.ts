import enUS from "../../i18n/locales/en-US.json";
import { describe, expect, it } from "vitest";
import { hasPageTour, mainTourSteps, pageTourModuleFor, pageTourSteps, routeMatches, type TourConditions } from "./steps.ts";

const none: TourConditions = { hasFolders: false, hasSharedFolders: false };
const both: TourConditions = { hasFolders: true, hasSharedFolders: true };
const ids = (steps: { id: string }[]) => steps.map((step) => step.id);

const catalogText = (key: string): unknown => key.split(".").reduce<unknown>((node, name) => (node as Record<string, unknown> | undefined)?.[name], enUS.onboarding);

describe("the main tour", () => {
  it("drops the folder steps whose condition fails, keeping the order", () => {
    expect(mainTourSteps(both)).toHaveLength(30);
    expect(mainTourSteps(none)).toHaveLength(28);
    expect(ids(mainTourSteps({ hasFolders: true, hasSharedFolders: false })).slice(7, 10)).toEqual(["search-input", "folders-section", "record-button"]);
    const all = mainTourSteps(both);
    expect([all[0].id, all[10].id, all[20].id, all[29].id]).toEqual(["welcome", "record-button", "folder-dialog", "outro-finish"]);
  });

  it("names catalog texts for every step, and a data-tour mark or the centred body as target", () => {
    const every = [...mainTourSteps(both), ...["settings", "/archive", "/session/$sessionId"].flatMap((key) => pageTourSteps(key, both))];
    for (const step of every) {
      expect(typeof catalogText(step.titleKey), step.titleKey).toBe("string");
      expect(typeof catalogText(step.bodyKey), step.bodyKey).toBe("string");
      expect(step.target === "body" ? step.placement : step.target).toMatch(/^(center|\[data-tour='[a-z-]+'\])$/);
    }
    expect(mainTourSteps(none)[0]).toMatchObject({ titleKey: "welcome.title", bodyKey: "welcome.body", target: "body" });
    expect(mainTourSteps(none).find((step) => step.id === "recording-start")).toMatchObject({ target: "[data-tour='recording-toggle']", bodyKey: "recording.startBody" });
  });
});

describe("page tours", () => {
  it.each([
    ["/archive", both, ["module-intro", "archive-intro", "archive-view-toggle", "archive-search"]],
    ["/session/$sessionId", both, ["module-intro", "session-header", "session-panels"]],
    ["settings", none, ["module-intro", "settings-module-account", "settings-module-support", "settings-module-customisation", "settings-module-shortcuts", "settings-module-whats-new"]],
    ["/record", none, ["module-intro", "recording-controls"]],
    ["/upload", none, ["module-intro", "upload-intro"]],
    ["/dashboard", none, ["module-intro", "sidebar-overview", "sidebar-home", "sidebar-archive", "sidebar-settings", "sidebar-sign-out", "sessions-table", "search-input"]],
    ["/dashboard", both, ["module-intro", "sidebar-overview", "sidebar-home", "sidebar-archive", "sidebar-settings", "sidebar-sign-out", "sessions-table", "search-input", "folders-section", "shared-folders-section"]],
    ["/profile", both, []],
  ])("%s", (key, conditions, expected) => {
    expect(ids(pageTourSteps(key, conditions))).toEqual(expected);
    expect(hasPageTour(key)).toBe(expected.length > 0);
  });

  it("the settings tour reuses the settings steps with their tabs and no route", () => {
    const [, account] = pageTourSteps("settings", none);
    expect(account).toMatchObject({ target: "[data-tour='settings-tab-account']", placement: "right", settingsTab: "account", module: "settings" });
    expect(account.route).toBeUndefined();
  });
});

describe("route lookups", () => {
  it.each([
    [undefined, "/anything", true],
    ["/dashboard", "/dashboard", true],
    ["/dashboard", "/dashboard/", false],
    ["/session/$sessionId", "/session/x", true],
    ["/session/$sessionId", "/session/x/y", false],
    ["/session/$sessionId", "/sessions/x", false],
    ["/session/$sessionId", "/session", false],
  ])("routeMatches(%s, %s) is %s", (route, path, expected) => {
    expect(routeMatches(route, path)).toBe(expected);
  });

  it.each([
    ["/dashboard", "/dashboard"],
    ["/archive", "/archive"],
    ["/session/x", "/session/$sessionId"],
    ["/session/x/y", null],
    ["/record", "/record"],
    ["/upload", "/upload"],
    ["/profile", null],
    ["settings", null],
  ])("pageTourModuleFor(%s) is %s", (path, expected) => {
    expect(pageTourModuleFor(path)).toBe(expected);
  });
});
