// How every browser of the suite is launched: Debian's Chromium, the network guard's proxy, and
// none of the browser's own pages that a headless window never shows.
import { CHROMIUM_PATH } from "./paths.ts";
import { NETWORK_GUARD_ARGS } from "./network-guard.ts";

/**
 * The features Playwright turns off with its one --disable-features switch. Chromium keeps only
 * the last such switch, so the suite's own features are added to this copy, which takes the place
 * of Playwright's switch; network-guard.spec.ts checks that a launched browser has exactly one.
 */
const PLAYWRIGHT_DISABLED_FEATURES = [
  "AvoidUnnecessaryBeforeUnloadCheckSync",
  "DestroyProfileOnBrowserClose",
  "HttpsUpgrades",
  "HttpsFirstBalancedModeAutoEnable",
  "LensOverlay",
  "MediaRouter",
  "PaintHolding",
  "SuppressFullscreenFromUnfocusedView",
  "ThirdPartyStoragePartitioning",
  "AvoidCorsURLLoaderRestartOnRedirect",
  "TcpPortRandomizationWin",
  "OptimizationHints",
  "NetworkTimeServiceQuerying",
  "AimEnabled",
  "PreconnectToSearch",
  "msForceBrowserSignIn",
  "msEdgeUpdateLaunchServicesPreferredVersion",
];

/**
 * Each window of a headless Chromium still renders the address bar's suggestion list, a page of
 * its own in a renderer of its own: about as much processor time as a test's page at start-up.
 */
export const SUITE_DISABLED_FEATURES = ["WebUIOmniboxPopup", "WebUIOmniboxAimPopup", "WebUIOmniboxFullPopup"];

export const CHROMIUM_LAUNCH = {
  executablePath: CHROMIUM_PATH,
  ignoreDefaultArgs: [`--disable-features=${PLAYWRIGHT_DISABLED_FEATURES.join(",")}`],
  args: [...NETWORK_GUARD_ARGS, `--disable-features=${[...PLAYWRIGHT_DISABLED_FEATURES, ...SUITE_DISABLED_FEATURES].join(",")}`],
};

/** The same, with a fake camera and microphone that need no permission prompt. */
export const FAKE_MEDIA_LAUNCH = {
  ...CHROMIUM_LAUNCH,
  args: [...CHROMIUM_LAUNCH.args, "--use-fake-ui-for-media-stream", "--use-fake-device-for-media-stream"],
};
