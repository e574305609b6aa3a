// The captioner's and the guest's fixed tables (tags, speech languages, sizes, colours, fonts),
// their stored display choices, and the small formatters both caption pages share.
import { readLocal, writeLocal } from "../../app/services/safe-storage.ts";

export interface CaptionTag {
  key: string;
  label: string;
  /** The letter pressed with Alt. */
  letter: string;
  group: "Speech" | "Sound";
}

export const CAPTION_TAGS: readonly CaptionTag[] = [
  { key: "inaudible", label: "[inaudible]", letter: "I", group: "Speech" },
  { key: "crosstalk", label: "[crosstalk]", letter: "C", group: "Speech" },
  { key: "foreign", label: "[foreign]", letter: "F", group: "Speech" },
  { key: "silence", label: "[silence]", letter: "S", group: "Sound" },
  { key: "laughter", label: "[laughter]", letter: "L", group: "Sound" },
  { key: "music", label: "[music]", letter: "M", group: "Sound" },
  { key: "applause", label: "[applause]", letter: "A", group: "Sound" },
  { key: "coughs", label: "[coughs]", letter: "O", group: "Sound" },
  { key: "sneeze", label: "[sneeze]", letter: "V", group: "Sound" },
  { key: "cries", label: "[cries]", letter: "R", group: "Sound" },
  { key: "typing", label: "[typing]", letter: "T", group: "Sound" },
  { key: "noise", label: "[noise interruption]", letter: "B", group: "Sound" },
];

export const TAG_GROUPS = ["Speech", "Sound"] as const;

export const hotkeyOf = (tag: CaptionTag): string => `Alt+${tag.letter}`;

/**
 * The tag an Alt+letter press stands for. `code` ("KeyM") is read because Alt changes the typed
 * character on some layouts (Alt+M types "µ" on a Mac).
 */
export function tagForKey(event: { altKey: boolean; ctrlKey: boolean; metaKey: boolean; shiftKey: boolean; code: string }): CaptionTag | null {
  if (!event.altKey || event.ctrlKey || event.metaKey || event.shiftKey) return null;
  const letter = /^Key([A-Z])$/.exec(event.code)?.[1];
  return CAPTION_TAGS.find((tag) => tag.letter === letter) ?? null;
}

/** The select's stand-in for automatic detection (an item's value cannot be empty). */
export const AUTO_LANGUAGE = "__auto__";

export const SPEECH_LANGUAGES: readonly { code: string; label: string }[] = [
  { code: "", label: "Auto-detect" },
  { code: "en", label: "English" },
  { code: "zh", label: "Chinese" },
  { code: "de", label: "German" },
  { code: "es", label: "Spanish" },
  { code: "fr", label: "French" },
  { code: "hi", label: "Hindi" },
  { code: "it", label: "Italian" },
  { code: "ja", label: "Japanese" },
  { code: "ko", label: "Korean" },
  { code: "nl", label: "Dutch" },
  { code: "pl", label: "Polish" },
  { code: "pt", label: "Portuguese" },
  { code: "ru", label: "Russian" },
  { code: "sv", label: "Swedish" },
  { code: "tr", label: "Turkish" },
  { code: "ar", label: "Arabic" },
];

export type CaptionSize = "text-xl" | "text-2xl" | "text-3xl";

export const CAPTION_SIZES: readonly { id: CaptionSize; labelKey: string; css: string }[] = [
  { id: "text-xl", labelKey: "captioner.fontSizeNormal", css: "1.25rem" },
  { id: "text-2xl", labelKey: "captioner.fontSizeLarge", css: "1.5rem" },
  { id: "text-3xl", labelKey: "captioner.fontSizeExtraLarge", css: "1.875rem" },
];
export const PRESENTATION_SIZE = "3rem";

export const sizeCss = (size: CaptionSize): string => CAPTION_SIZES.find((entry) => entry.id === size)?.css ?? "1.25rem";

export const CAPTION_COLOURS: readonly { id: string; label: string; css: string | null }[] = [
  { id: "default", label: "Default", css: null },
  { id: "yellow", label: "Yellow", css: "#fde68a" },
  { id: "lime", label: "Lime", css: "#86efac" },
  { id: "blue", label: "Sky blue", css: "#93c5fd" },
  { id: "orange", label: "Orange", css: "#fdba74" },
  { id: "white", label: "White", css: "#ffffff" },
];

export const CAPTION_FONTS: readonly { id: string; label: string; css: string | null }[] = [
  { id: "default", label: "Default", css: null },
  { id: "comic-sans", label: "Comic Sans", css: "'Comic Sans MS', Comic Sans, cursive" },
  { id: "georgia", label: "Georgia", css: "Georgia, 'Times New Roman', serif" },
  { id: "monospace", label: "Monospace", css: "'Courier New', Courier, monospace" },
];

// ---- stored choices ----

export const CAPTIONER_KEYS = { size: "vt-captioner-font-size", autoScroll: "vt-captioner-auto-scroll", language: "vt-captioner-language-code" } as const;
export const GUEST_KEYS = {
  size: "vt-captions-font-size",
  autoScroll: "vt-captions-auto-scroll",
  colour: "vt-captions-font-color",
  font: "vt-captions-font-family",
  bold: "vt-captions-font-bold",
} as const;

export interface CaptionDisplay {
  size: CaptionSize;
  autoScroll: boolean;
  colour: string;
  font: string;
  bold: boolean;
}

const oneOf = <T extends string>(value: string | null, ids: readonly T[], fallback: T): T => (ids.includes(value as T) ? (value as T) : fallback);

export function readCaptionSize(key: string): CaptionSize {
  return oneOf(readLocal(key), CAPTION_SIZES.map((size) => size.id), "text-xl");
}

export const readAutoScroll = (key: string): boolean => readLocal(key) !== "false";

export function readLanguageCode(): string {
  const stored = readLocal(CAPTIONER_KEYS.language) ?? "";
  return SPEECH_LANGUAGES.some((language) => language.code === stored) ? stored : "";
}

export function readGuestDisplay(): CaptionDisplay {
  return {
    size: readCaptionSize(GUEST_KEYS.size),
    autoScroll: readAutoScroll(GUEST_KEYS.autoScroll),
    colour: oneOf(readLocal(GUEST_KEYS.colour), CAPTION_COLOURS.map((colour) => colour.id), "default"),
    font: oneOf(readLocal(GUEST_KEYS.font), CAPTION_FONTS.map((font) => font.id), "default"),
    bold: readLocal(GUEST_KEYS.bold) === "true",
  };
}

export function writeGuestDisplay(display: CaptionDisplay): void {
  writeLocal(GUEST_KEYS.size, display.size);
  writeLocal(GUEST_KEYS.autoScroll, String(display.autoScroll));
  writeLocal(GUEST_KEYS.colour, display.colour);
  writeLocal(GUEST_KEYS.font, display.font);
  writeLocal(GUEST_KEYS.bold, String(display.bold));
}

/** The CSS of the caption text for a display choice. */
export function captionStyle(display: Pick<CaptionDisplay, "colour" | "font" | "bold">): React.CSSProperties {
  const colour = CAPTION_COLOURS.find((entry) => entry.id === display.colour)?.css;
  const font = CAPTION_FONTS.find((entry) => entry.id === display.font)?.css;
  return { ...(colour ? { color: colour } : {}), ...(font ? { fontFamily: font } : {}), ...(display.bold ? { fontWeight: 700 } : {}) };
}

// ---- formatters ----

/** "01:05" below an hour, "1:02:05" from one. */
export function formatElapsed(totalSeconds: number): string {
  const seconds = Math.max(0, Math.floor(totalSeconds));
  const two = (value: number) => String(value).padStart(2, "0");
  const hours = Math.floor(seconds / 3600);
  const minutes = Math.floor((seconds % 3600) / 60);
  const rest = seconds % 60;
  return hours > 0 ? `${hours}:${two(minutes)}:${two(rest)}` : `${two(minutes)}:${two(rest)}`;
}

export const unreadBadge = (count: number): string | null => (count <= 0 ? null : count > 9 ? "9+" : String(count));

/** The recording's title: the booking's name, else "Live Caption — 3 Mar 2027" for today. */
export function recordingTitle(name: string | null | undefined, today: Date): string {
  const trimmed = name?.trim();
  if (trimmed) return trimmed;
  return `Live Caption — ${new Intl.DateTimeFormat("en-GB", { day: "numeric", month: "short", year: "numeric" }).format(today)}`;
}

const UUID = /^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$/i;
export const isSessionUuid = (text: string): boolean => UUID.test(text);

/** The link guests follow: the web base URL, else this page's origin. */
export function guestLink(sessionId: string, webBaseUrl: string | null | undefined, origin: string = window.location.origin): string {
  const base = (webBaseUrl || origin).replace(/\/+$/, "");
  return `${base}/join/${encodeURIComponent(sessionId)}`;
}


// Making a formatter costs far more than formatting with one: each zone and style is made once
// (null for a zone the browser does not know).
const formatters = new Map<string, Intl.DateTimeFormat | null>();
const MAX_FORMATTERS = 64;

function formatterIn(zone: string | null, options: Intl.DateTimeFormatOptions): Intl.DateTimeFormat | null {
  const key = `${zone ?? ""}\n${JSON.stringify(options)}`;
  if (formatters.has(key)) return formatters.get(key)!;
  let made: Intl.DateTimeFormat | null;
  try {
    made = new Intl.DateTimeFormat("en-GB", { ...options, ...(zone ? { timeZone: zone } : {}) });
  } catch {
    made = null;
  }
  if (formatters.size >= MAX_FORMATTERS) formatters.clear();
  formatters.set(key, made);
  return made;
}

const DATE_TIME: Intl.DateTimeFormatOptions = { day: "numeric", month: "short", year: "numeric", hour: "2-digit", minute: "2-digit", hourCycle: "h23" };
const TIME: Intl.DateTimeFormatOptions = { hour: "2-digit", minute: "2-digit", hourCycle: "h23" };
const DAY: Intl.DateTimeFormatOptions = { year: "numeric", month: "2-digit", day: "2-digit" };

/**
 * "3 Jan 2025, 14:00 – 15:15 GMT": the booking's time in its zone. A zone the browser does not
 * know formats in local time, labelled with its id; a start that does not parse drops the range.
 */
export function formatTimeRange(start: string | null, end: string | null, tz: string | null): string | null {
  if (!start) return null;
  const startAt = new Date(start);
  if (Number.isNaN(startAt.getTime())) return null;
  const endAt = end ? new Date(end) : null;
  const validEnd = endAt && !Number.isNaN(endAt.getTime()) ? endAt : null;
  const zoneKnown = tz ? formatterIn(tz, TIME) !== null : false;
  const zone = zoneKnown ? tz : null;
  const full = formatterIn(zone, DATE_TIME)!;
  let text = full.format(startAt);
  if (validEnd) {
    const day = formatterIn(zone, DAY)!;
    const sameDay = day.format(startAt) === day.format(validEnd);
    text += ` – ${sameDay ? formatterIn(zone, TIME)!.format(validEnd) : full.format(validEnd)}`;
  }
  if (tz) text += ` ${zoneKnown ? shortZoneName(tz, startAt) : tz}`;
  return text;
}

function shortZoneName(tz: string, at: Date): string {
  const parts = formatterIn(tz, { timeZoneName: "short" })?.formatToParts(at) ?? [];
  return parts.find((part) => part.type === "timeZoneName")?.value ?? tz;
}

/** The details line: time range, course code and course name, those that exist. */
export function detailsLine(info: { start_time: string | null; end_time: string | null; tz: string | null; courseCode: string | null; courseName: string | null } | null, first?: string): string {
  if (!info) return first ?? "";
  const items = [first, formatTimeRange(info.start_time, info.end_time, info.tz), info.courseCode, info.courseName].filter((item): item is string => !!item);
  return items.join(" · ");
}

/** Whether the booking's end lies before `now`; an end that does not parse never has. */
export function hasScheduledEndPassed(end: string | null | undefined, now: number): boolean {
  if (!end) return false;
  const time = Date.parse(end);
  return Number.isFinite(time) && time < now;
}
