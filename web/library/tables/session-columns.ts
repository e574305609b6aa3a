// The session columns of the dashboard and the sessions page, and what each sorts by.
import type { SessionSummary } from "../../app/records/session-summary.ts";
import type { Column } from "./library-section.tsx";
import { timeOf, type SortValue } from "./sort.ts";

export const SESSION_COLUMNS: readonly Column[] = [
  { labelKey: "dashboard.name", key: "name", sortable: true },
  { labelKey: "dashboard.notesStatus", key: "notesStatus", sortable: true },
  { labelKey: "dashboard.supplementaryFiles", key: "files", sortable: true },
  { labelKey: "dashboard.created", key: "created", sortable: true },
];

/** Notes status has no value yet, so sorting by it keeps the order. */
export function sessionSortValue(session: SessionSummary, key: string): SortValue {
  switch (key) {
    case "name":
      return session.title;
    case "files":
      return session.uploads.length;
    case "created":
      return timeOf(session.originalCreatedAt);
    default:
      return null;
  }
}
