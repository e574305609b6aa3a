// Where the e2e builds live, shared by the global set-up and the fixtures.
import { fileURLToPath } from "node:url";

export const WEB_DIR = fileURLToPath(new URL("../../", import.meta.url));
export const E2E_BUILD_ROOT = fileURLToPath(new URL("../../node_modules/.cache/vantrel-e2e/", import.meta.url));
/** The app built with the API base URL set to API_URL_PLACEHOLDER. */
export const APP_BUILD_DIR = `${E2E_BUILD_ROOT}app`;
/** The app built without VITE_API_BASE_URL. */
export const APP_WITHOUT_API_BUILD_DIR = `${E2E_BUILD_ROOT}app-without-api`;
/** The harness pages of this run (support/harness.ts). */
export const HARNESS_BUILD_ROOT = `${E2E_BUILD_ROOT}harness`;

/**
 * The API origin baked into the e2e build. The app server of each test replaces it with that
 * test's fake service origin in the files it serves; left unreplaced it is not loopback, so the
 * network guard would abort the request and fail the test.
 */
export const API_ORIGIN_PLACEHOLDER = "https://vantrel-e2e-api.invalid";
export const API_URL_PLACEHOLDER = `${API_ORIGIN_PLACEHOLDER}/api`;
/** The collaboration server and speech-to-text URLs of builds that need them, replaced the same way. */
export const COLLAB_URL_PLACEHOLDER = "wss://vantrel-e2e-collab.invalid/collaboration";
export const STT_URL_PLACEHOLDER = "wss://vantrel-e2e-stt.invalid";

/** Debian's Chromium; VT_CHROMIUM overrides it. Playwright never downloads a browser here. */
export const CHROMIUM_PATH = process.env.VT_CHROMIUM ?? "/usr/bin/chromium";
