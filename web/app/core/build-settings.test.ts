import { describe, expect, it, vi } from "vitest";
import { appConfigFromTable } from "./app-config.ts";
import { createBuildSettings, missingSettingsReport, REQUIRED_BUILD_SETTINGS } from "./build-settings.ts";

describe("build settings", () => {
  it("has exactly one required setting", () => {
    expect(REQUIRED_BUILD_SETTINGS).toEqual(["VITE_API_BASE_URL"]);
  });

  it("reads a value, an empty value and an absent one", () => {
    const settings = createBuildSettings({ VITE_A: "x", VITE_EMPTY: "" });
    expect(settings.read("VITE_A")).toBe("x");
    expect(settings.read("VITE_EMPTY")).toBe("");
    expect(settings.read("VITE_NONE")).toBeUndefined();
  });

  it("requires a non-empty value", () => {
    const settings = createBuildSettings({ VITE_API_BASE_URL: "" });
    expect(() => settings.require("VITE_API_BASE_URL")).toThrow(new Error("Missing required environment variable: VITE_API_BASE_URL"));
    expect(() => createBuildSettings({}).require("VITE_API_BASE_URL")).toThrow("Missing required environment variable: VITE_API_BASE_URL");
    expect(createBuildSettings({ VITE_API_BASE_URL: "https://h/api" }).require("VITE_API_BASE_URL")).toBe("https://h/api");
  });

  it("reports missing required settings as one Config error record", () => {
    const error = vi.spyOn(console, "error").mockImplementation(() => {});
    createBuildSettings({}).reportMissing();
    expect(error).toHaveBeenCalledTimes(1);
    const [prefix, , text] = error.mock.calls[0]!;
    expect(String(prefix)).toMatch(/^%c\[\d\d:\d\d:\d\d\.\d{3}\] \[ERROR\] \[Config\]$/);
    expect(text).toBe(
      "Missing required environment variables:\n  - VITE_API_BASE_URL\n\nCopy .env.example to .env.development and fill in the values.",
    );
    expect(missingSettingsReport(["A", "B"])).toBe(
      "Missing required environment variables:\n  - A\n  - B\n\nCopy .env.example to .env.development and fill in the values.",
    );
  });

  it("reports nothing when the required settings are there, and never throws", () => {
    const error = vi.spyOn(console, "error").mockImplementation(() => {});
    createBuildSettings({ VITE_API_BASE_URL: "https://h/api" }).reportMissing();
    expect(error).not.toHaveBeenCalled();
    const hostile = new Proxy({}, { get: () => { throw new Error("no"); } });
    expect(() => createBuildSettings(hostile).reportMissing()).not.toThrow();
  });
});

describe("appConfig", () => {
  it("gives null for absent optional settings and keeps empty ones as empty texts", () => {
    expect(appConfigFromTable({ VITE_API_BASE_URL: "https://h/api" })).toEqual({
      apiBaseUrl: "https://h/api",
      collabServerUrl: null,
      webBaseUrl: null,
      sttUrl: null,
    });
    expect(appConfigFromTable({ VITE_API_BASE_URL: "https://h/api", VITE_COLLAB_SERVER_URL: "", VITE_WEB_BASE_URL: "https://w", VITE_STT_URL: "" })).toEqual({
      apiBaseUrl: "https://h/api",
      collabServerUrl: "",
      webBaseUrl: "https://w",
      // Without a speech-to-text service live captioning cannot start: an empty value is none.
      sttUrl: null,
    });
    expect(appConfigFromTable({ VITE_API_BASE_URL: "https://h/api", VITE_STT_URL: "wss://stt.example" }).sttUrl).toBe("wss://stt.example");
  });

  it("stops with the missing-setting error without an API base URL", () => {
    expect(() => appConfigFromTable({ VITE_COLLAB_SERVER_URL: "wss://c/collaboration" })).toThrow(
      "Missing required environment variable: VITE_API_BASE_URL",
    );
  });

  it("is built at load from the build's settings", async () => {
    const { appConfig } = await import("./app-config.ts");
    expect(appConfig.apiBaseUrl).toBe("http://127.0.0.1:9/api");
    expect(Object.isFrozen(appConfig)).toBe(true);
  });
});
