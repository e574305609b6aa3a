// Titles of the screens by path: the title bar, its history menu and the document title use
// them; the content region has its own accessible names.
import type { TFunction } from "i18next";

export const APP_TITLE_KEY = "nav.brandName";

const EXACT_TITLES: Readonly<Record<string, string>> = {
  "/dashboard": "routeTitle.dashboard",
  "/archive": "routeTitle.archive",
  "/profile": "routeTitle.profile",
  "/record": "routeTitle.record",
  "/screen-record": "routeTitle.screenRecord",
  "/upload": "routeTitle.upload",
  "/recovery": "routeTitle.recovery",
  "/notetaker-dashboard": "routeTitle.assignedSessions",
};

const CONTENT_LABELS: Readonly<Record<string, string>> = {
  "/dashboard": "nav.dashboard",
  "/archive": "nav.archive",
  "/profile": "nav.profile",
  "/record": "nav.audioRecording",
  "/screen-record": "nav.screenRecording",
  "/upload": "nav.uploadFiles",
  "/recovery": "nav.recovery",
  "/notetaker-dashboard": "noteTaker.assignedSessions",
};

function keyFor(table: Readonly<Record<string, string>>, pathname: string, session: string, folder: string): string {
  if (Object.hasOwn(table, pathname)) return table[pathname] as string;
  if (pathname.startsWith("/session/")) return session;
  if (pathname.startsWith("/folder/")) return folder;
  return APP_TITLE_KEY;
}

export const routeTitleKey = (pathname: string): string => keyFor(EXACT_TITLES, pathname, "routeTitle.session", "routeTitle.folder");

export const contentLabelKey = (pathname: string): string => keyFor(CONTENT_LABELS, pathname, "nav.session", "nav.folder");

export const routeTitle = (translate: TFunction, pathname: string): string => translate(routeTitleKey(pathname));

/** The route title and the product name, or the product name alone when they are the same. */
export function documentTitle(translate: TFunction, pathname: string): string {
  const brand = translate(APP_TITLE_KEY);
  const title = routeTitle(translate, pathname);
  return title === brand ? brand : `${title} - ${brand}`;
}
