// The order dialog's arithmetic: amounts in the currency's sign, the organisation's turnaround
// and the minimum charge.
import type { UserRecord } from "../../app/records/user.ts";
import type { TurnaroundTime } from "./pro-notes-api.ts";

const CURRENCY_SIGNS: Record<string, string> = { usd: "$", gbp: "£", cad: "CA$", eur: "€" };

/** Minor units to "$12.50" / "€999" / "CHF 7": two decimals, a trailing ".00" dropped. */
export function formatAmount(minorUnits: number, currency: string): string {
  const code = currency.toLowerCase();
  const sign = CURRENCY_SIGNS[code] ?? `${code.toUpperCase()} `;
  const number = (minorUnits / 100).toFixed(2).replace(/\.00$/, "");
  return `${sign}${number}`;
}

/** Totals at or below this many minor units are charged as this amount. */
export const MINIMUM_ORDER_MINOR_UNITS = 50;

/** Hours, or nothing: the organisation's turnaround setting for its users. */
export function organisationTurnaroundHours(user: UserRecord | null | undefined): number | null {
  const hours: unknown = user?.meta?.korrinthAdmin?.services?.summary_notes?.turnaround_time;
  return typeof hours === "number" && Number.isFinite(hours) ? hours : null;
}

/** The turnaround an organisation fixes: 24 hours or less is express. */
export const fixedTurnaround = (hours: number): TurnaroundTime => (hours <= 24 ? "24hours" : "48hours");
