// Date-format choices and the rule that turns "auto" into a format for this user and device.
import { DATE_FORMATS, FALLBACK_DATE_FORMAT, type DateFormat } from "../ui/format-date.ts";

export { DATE_FORMATS, FALLBACK_DATE_FORMAT, type DateFormat };
export type DateFormatChoice = "auto" | DateFormat;

/** Each format with its label and the example date shown beside it. */
export const DATE_FORMAT_EXAMPLES: Readonly<Record<DateFormat, string>> = {
  "DD/MM/YYYY": "06/04/2026",
  "MM/DD/YYYY": "04/06/2026",
  "YYYY/MM/DD": "2026/04/06",
  "DD-MM-YYYY": "06-04-2026",
  "MM-DD-YYYY": "04-06-2026",
  "YYYY-MM-DD": "2026-04-06",
  "DD MMM YYYY": "06 Apr 2026",
  "MMM DD, YYYY": "Apr 06, 2026",
  "DD MMMM YYYY": "06 April 2026",
  "MMMM DD, YYYY": "April 06, 2026",
};

const COUNTRY_FORMATS: Readonly<Record<string, DateFormat>> = {
  CA: "YYYY-MM-DD",
  ES: "DD/MM/YYYY",
  FR: "DD/MM/YYYY",
  GB: "DD/MM/YYYY",
  IE: "DD/MM/YYYY",
  NO: "YYYY-MM-DD",
  US: "MM/DD/YYYY",
};
const LANGUAGE_FORMATS: Readonly<Record<string, DateFormat>> = { nb: "YYYY-MM-DD", nn: "YYYY-MM-DD", no: "YYYY-MM-DD" };

export function isDateFormatChoice(value: unknown): value is DateFormatChoice {
  return value === "auto" || (DATE_FORMATS as readonly unknown[]).includes(value);
}

export function normaliseDateFormatChoice(value: unknown): DateFormatChoice {
  return isDateFormatChoice(value) ? value : "auto";
}

function platformLocale(): string | undefined {
  try {
    return Intl.DateTimeFormat().resolvedOptions().locale;
  } catch {
    return globalThis.navigator?.language;
  }
}

function fromLocale(locale: string): DateFormat | undefined {
  const [language = "", ...rest] = locale.replace(/_/g, "-").split("-");
  const region = rest.find((subtag) => /^[A-Za-z]{2}$/.test(subtag) || /^\d{3}$/.test(subtag));
  const byRegion = region === undefined ? undefined : COUNTRY_FORMATS[region.toUpperCase()];
  return byRegion ?? LANGUAGE_FORMATS[language.toLowerCase()];
}

export function resolveDateFormat(
  choice: DateFormatChoice,
  { location, deviceLocale }: { location?: string | null; deviceLocale?: string | null } = {},
): DateFormat {
  if (choice !== "auto") return choice;
  const country = (location ?? "").trim().toUpperCase();
  if (country !== "" && country !== "OTHER" && COUNTRY_FORMATS[country]) return COUNTRY_FORMATS[country];
  const locale = deviceLocale || platformLocale() || globalThis.navigator?.language || "";
  return fromLocale(locale) ?? FALLBACK_DATE_FORMAT;
}
