// Path rules of the signed-in layout: which screens fill the content region, where a note-taker
// may stay, which screens go without the chrome, and how wide the content may grow beside the
// sidebar.
export const CONTENT_WIDTH_BASE = 1920;
export const FULL_WIDTH_PREFIXES = ["/session/", "/record", "/screen-record", "/upload", "/instructorpodium", "/captioner/"] as const;
/** Screens that take the whole window: no sidebar and no title bar around them. */
export const CHROMELESS_PREFIXES = ["/captioner/"] as const;
export const NOTE_TAKER_PATHS = ["/notetaker-dashboard", "/session", "/captioner"] as const;

export const isFullWidthPath = (pathname: string): boolean => FULL_WIDTH_PREFIXES.some((prefix) => pathname.startsWith(prefix));

export const isChromelessPath = (pathname: string): boolean => CHROMELESS_PREFIXES.some((prefix) => pathname.startsWith(prefix));

const isAtOrBeneath = (pathname: string, base: string) => pathname === base || pathname.startsWith(`${base}/`);

export const isNoteTakerPath = (pathname: string): boolean => NOTE_TAKER_PATHS.some((base) => isAtOrBeneath(pathname, base));

export const isRecordingPath = (pathname: string): boolean => pathname === "/record" || pathname === "/screen-record";
