import { beforeEach, describe, expect, it } from "vitest";
import { resolveDateFormat } from "./date-format.ts";
import { useScreenRecordingPreferencesStore } from "./screen-recording-preferences-store.ts";
import { useUiPreferencesStore } from "./ui-preferences-store.ts";

beforeEach(() => {
  localStorage.clear();
  useUiPreferencesStore.getState().reset();
});

describe("resolveDateFormat", () => {
  it.each([
    ["a chosen format wins", "YYYY/MM/DD", "US", "en-US", "YYYY/MM/DD"],
    ["the location's country", "auto", " us ", "nb-NO", "MM/DD/YYYY"],
    ["OTHER falls to the device region", "auto", "OTHER", "nb-NO", "YYYY-MM-DD"],
    ["an underscore locale's region", "auto", null, "en_CA", "YYYY-MM-DD"],
    ["a language in the language table", "auto", null, "nn", "YYYY-MM-DD"],
    ["a language outside the table", "auto", null, "de", "DD/MM/YYYY"],
    ["a three-digit region outside the table", "auto", null, "es-419", "DD/MM/YYYY"],
  ] as const)("%s", (_name, choice, location, deviceLocale, expected) => {
    expect(resolveDateFormat(choice, { location, deviceLocale })).toBe(expected);
  });
});

describe("UiPreferencesStore", () => {
  it.each([
    ["an old default DD/MM/YYYY becomes auto", { dateFormat: "DD/MM/YYYY", textSize: "large" }, { dateFormat: "auto", textSize: "large" }],
    ["a chosen format stays", { dateFormat: "MM/DD/YYYY" }, { dateFormat: "MM/DD/YYYY" }],
    ["a format that is no choice becomes auto", { dateFormat: "D.M.Y" }, { dateFormat: "auto" }],
    ["a state that is no object gives the defaults", "broken", { dateFormat: "auto", sidebarWidth: 320, textSize: "medium" }],
  ])("migrates version 0: %s", async (_name, state, expected) => {
    localStorage.setItem("vt-ui", JSON.stringify({ state, version: 0 }));
    await useUiPreferencesStore.persist.rehydrate();
    expect(useUiPreferencesStore.getState()).toMatchObject(expected);
  });

  it("loads a stored version 1 entry keeping its usable fields and the defaults for the rest", async () => {
    const state = { sidebarWidth: 5000, sidebarCollapsed: "yes", displayLanguage: "xx-XX", dateFormat: "YYYY-MM-DD", textSize: "huge", bulletStyle: "square" };
    localStorage.setItem("vt-ui", JSON.stringify({ state, version: 1 }));
    await useUiPreferencesStore.persist.rehydrate();
    expect(useUiPreferencesStore.getState()).toMatchObject({
      sidebarWidth: 640,
      sidebarCollapsed: false,
      displayLanguage: "en-US",
      dateFormat: "YYYY-MM-DD",
      textSize: "medium",
      bulletStyle: "square",
    });
    localStorage.setItem("vt-ui", JSON.stringify({ state: { sidebarWidth: null, textSize: "x-large" }, version: 1 }));
    await useUiPreferencesStore.persist.rehydrate();
    expect(useUiPreferencesStore.getState()).toMatchObject({ sidebarWidth: 320, textSize: "x-large", bulletStyle: "disc" });
  });

  it("keeps the sidebar width within 260 and 640 and persists only the stored fields", () => {
    const prefs = () => useUiPreferencesStore.getState();
    prefs().setSidebarWidth(100);
    expect(prefs().sidebarWidth).toBe(260);
    prefs().setSidebarWidth(900);
    expect(prefs().sidebarWidth).toBe(640);
    prefs().setSettingsOpen(true, "customisation");
    expect(prefs().settingsTab).toBe("customisation");
    prefs().setSettingsOpen(false, "customisation");
    expect(prefs().settingsTab).toBeNull();
    expect(JSON.parse(localStorage.getItem("vt-ui")!)).toEqual({
      state: { sidebarWidth: 640, sidebarCollapsed: false, displayLanguage: "en-US", dateFormat: "auto", textSize: "medium", bulletStyle: "disc" },
      version: 1,
    });
  });

  it("reads an unknown stored recording quality as balanced", async () => {
    localStorage.setItem("vt-screen-recording-preferences", JSON.stringify({ state: { quality: "huge" }, version: 0 }));
    await useScreenRecordingPreferencesStore.persist.rehydrate();
    expect(useScreenRecordingPreferencesStore.getState().quality).toBe("balanced");
  });
});
