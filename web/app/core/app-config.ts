// The build configuration, built once when the interface loads. Importing this
// module throws "Missing required environment variable: VITE_API_BASE_URL" when the build has
// no API base URL: loading stops before the first screen is drawn.

import { createBuildSettings, type BuildSettings, type BuildSettingsTable } from "./build-settings.ts";

export interface AppConfig {
  /** The Vantrel HTTP API base URL (its path ends in "/api"). */
  readonly apiBaseUrl: string;
  /** The collaboration server's WebSocket URL; null when the build has none. */
  readonly collabServerUrl: string | null;
  /** The public web application's base URL (guest links); null when the build has none. */
  readonly webBaseUrl: string | null;
  /** The realtime speech-to-text service's origin ("wss://host"); null when the build has none. */
  readonly sttUrl: string | null;
}

export function buildAppConfig(settings: BuildSettings): AppConfig {
  return Object.freeze({
    apiBaseUrl: settings.require("VITE_API_BASE_URL"),
    collabServerUrl: settings.read("VITE_COLLAB_SERVER_URL") ?? null,
    webBaseUrl: settings.read("VITE_WEB_BASE_URL") ?? null,
    sttUrl: settings.read("VITE_STT_URL") || null,
  });
}

export function appConfigFromTable(table: BuildSettingsTable): AppConfig {
  return buildAppConfig(createBuildSettings(table));
}

export const appConfig: AppConfig = appConfigFromTable(import.meta.env as BuildSettingsTable);
