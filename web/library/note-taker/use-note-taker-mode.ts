// Note-taker mode: the note-taker dashboard is home for accounts with a note-taker role and for
// any account that has been given note-taking work.
import { useEffect } from "react";
import { useAuthStore } from "../../app/auth/auth-store.ts";
import { isNoteTakerRole } from "../../app/auth/roles.ts";
import { createLogger } from "../../app/core/logger.ts";
import { useNoteTakerStore } from "./note-taker-store.ts";

const log = createLogger("NoteTakerMode");

// One warning per role value for the page's lifetime, however many screens ask.
const warnedRoles = new Set<string>();

export function noteTakerMode(role: string | null | undefined, hasAssignedSessions: boolean | null): boolean {
  const byRole = isNoteTakerRole(role);
  if (hasAssignedSessions === true && !byRole) {
    const name = typeof role === "string" && role !== "" ? role : "(no role)";
    if (!warnedRoles.has(name)) {
      warnedRoles.add(name);
      log.warn(
        `Account has assigned note-taking work but its role was not recognised: "${name}". Add this role to NOTE_TAKER_ROLES if such accounts should always be note-takers.`,
      );
    }
  }
  return byRole || hasAssignedSessions === true;
}

export function useNoteTakerMode(): boolean {
  const userId = useAuthStore((state) => state.user?.id ?? null);
  const role = useAuthStore((state) => state.user?.role ?? null);
  const hasAssignedSessions = useNoteTakerStore((state) => state.hasAssignedSessions);
  // Whether there is work is learnt once per sign-in (the wipe sets it back to unknown).
  useEffect(() => {
    const store = useNoteTakerStore.getState();
    if (userId !== null && store.hasAssignedSessions === null && !store.loading) void store.refresh();
  }, [userId]);
  return noteTakerMode(role, hasAssignedSessions);
}

/** Whether the role alone keeps the user on the note-taker routes (the layout's redirect). */
export const NOTE_TAKER_ROUTES = ["/notetaker-dashboard", "/session", "/captioner"] as const;

export function isNoteTakerRoute(pathname: string): boolean {
  return NOTE_TAKER_ROUTES.some((route) => pathname === route || pathname.startsWith(`${route}/`));
}
