import { useSyncExternalStore } from "react";

export const DATE_FORMATS = [
  "DD/MM/YYYY",
  "MM/DD/YYYY",
  "YYYY/MM/DD",
  "DD-MM-YYYY",
  "MM-DD-YYYY",
  "YYYY-MM-DD",
  "DD MMM YYYY",
  "MMM DD, YYYY",
  "DD MMMM YYYY",
  "MMMM DD, YYYY",
] as const;

export type DateFormat = (typeof DATE_FORMATS)[number];

export const FALLBACK_DATE_FORMAT: DateFormat = "DD/MM/YYYY";

// Month names stay English whatever the display language: the formats are fixed patterns.
const LONG_MONTHS = [
  "January", "February", "March", "April", "May", "June",
  "July", "August", "September", "October", "November", "December",
];

const pad2 = (n: number) => String(n).padStart(2, "0");

export function formatDate(date: Date, format: string): string {
  const dd = pad2(date.getDate());
  const mm = pad2(date.getMonth() + 1);
  const yyyy = String(date.getFullYear());
  const long = LONG_MONTHS[date.getMonth()]!;
  const short = long.slice(0, 3);
  switch (format as DateFormat) {
    case "MM/DD/YYYY": return `${mm}/${dd}/${yyyy}`;
    case "YYYY/MM/DD": return `${yyyy}/${mm}/${dd}`;
    case "DD-MM-YYYY": return `${dd}-${mm}-${yyyy}`;
    case "MM-DD-YYYY": return `${mm}-${dd}-${yyyy}`;
    case "YYYY-MM-DD": return `${yyyy}-${mm}-${dd}`;
    case "DD MMM YYYY": return `${dd} ${short} ${yyyy}`;
    case "MMM DD, YYYY": return `${short} ${dd}, ${yyyy}`;
    case "DD MMMM YYYY": return `${dd} ${long} ${yyyy}`;
    case "MMMM DD, YYYY": return `${long} ${dd}, ${yyyy}`;
    default: return `${dd}/${mm}/${yyyy}`;
  }
}

/** The device locale's time of day, hours and minutes with two digits each. */
export function formatTime(date: Date): string {
  return date.toLocaleTimeString(undefined, { hour: "2-digit", minute: "2-digit" });
}

const NO_DATE = "—";

export function formatDateTime(value: string | number | Date | null | undefined, format?: string): string {
  if (value === null || value === undefined || value === "") return NO_DATE;
  const date = value instanceof Date ? value : new Date(value);
  if (Number.isNaN(date.getTime())) return NO_DATE;
  return `${formatDate(date, format ?? currentDateFormat)}, ${formatTime(date)}`;
}

// The one current format of the window; the signed-in layout replaces it with the user's.
let currentDateFormat: string = FALLBACK_DATE_FORMAT;
const subscribers = new Set<() => void>();

export function getCurrentDateFormat(): string {
  return currentDateFormat;
}

export function setCurrentDateFormat(format: string): void {
  if (format === currentDateFormat) return;
  currentDateFormat = format;
  for (const notify of [...subscribers]) notify();
}

function subscribe(notify: () => void): () => void {
  subscribers.add(notify);
  return () => subscribers.delete(notify);
}

/** The current date format; the component redraws when it changes. */
export function useDateFormat(): string {
  return useSyncExternalStore(subscribe, getCurrentDateFormat, getCurrentDateFormat);
}
