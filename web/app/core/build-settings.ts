// Build settings of the web interface. Vite embeds the VITE_* variables of the
// build's environment (or of the .env files, see web/.env.example) in `import.meta.env`.

import { createLogger } from "./logger.ts";

export type BuildSettingKey = "VITE_API_BASE_URL" | "VITE_COLLAB_SERVER_URL" | "VITE_COLLAB_TOKEN" | "VITE_WEB_BASE_URL" | "VITE_STT_URL";

/** The settings without which the interface does not load; exactly one. */
export const REQUIRED_BUILD_SETTINGS: readonly BuildSettingKey[] = ["VITE_API_BASE_URL"];

export type BuildSettingsTable = Readonly<Record<string, unknown>>;

export interface BuildSettings {
  /** The build value of the key (possibly empty), or undefined when the build has none. */
  read(key: string): string | undefined;
  /** The build value of the key; throws "Missing required environment variable: KEY" when absent or empty. */
  require(key: string): string;
  /** Logs one `Config` error record naming every missing required setting; never throws. */
  reportMissing(): void;
}

export function missingSettingError(key: string): Error {
  return new Error(`Missing required environment variable: ${key}`);
}

export function missingSettingsReport(keys: readonly string[]): string {
  return [
    "Missing required environment variables:",
    ...keys.map((key) => `  - ${key}`),
    "",
    "Copy .env.example to .env.development and fill in the values.",
  ].join("\n");
}

const configLog = createLogger("Config");

/** Build settings over a given table (the build's `import.meta.env`, or a test's own table). */
export function createBuildSettings(table: BuildSettingsTable): BuildSettings {
  function read(key: string): string | undefined {
    const value = table[key];
    return typeof value === "string" ? value : undefined;
  }
  function require(key: string): string {
    const value = read(key);
    if (value === undefined || value === "") throw missingSettingError(key);
    return value;
  }
  function reportMissing(): void {
    try {
      const missing = REQUIRED_BUILD_SETTINGS.filter((key) => {
        const value = read(key);
        return value === undefined || value === "";
      });
      if (missing.length > 0) configLog.error(missingSettingsReport(missing));
    } catch {
      // Reporting must never stop the start-up on its own.
    }
  }
  return { read, require, reportMissing };
}

const buildSettings = createBuildSettings(import.meta.env as BuildSettingsTable);

export const readBuildSetting = (key: string): string | undefined => buildSettings.read(key);
export const requireBuildSetting = (key: string): string => buildSettings.require(key);
export const reportMissingBuildSettings = (): void => buildSettings.reportMissing();
