import { act, renderHook } from "@testing-library/react";
import { beforeEach, describe, expect, it, vi } from "vitest";
import { useAuthStore } from "../../app/auth/auth-store.ts";
import type { UserRecord } from "../../app/records/user.ts";
import { capturedLogs, messagesAt } from "../../app/services/testing/captured-log.ts";
import { listNoteTakerSessions } from "../../app/sessions/note-taker-api.ts";
import { useNoteTakerStore } from "./note-taker-store.ts";
import { isNoteTakerRoute, useNoteTakerMode } from "./use-note-taker-mode.ts";

vi.mock("../../app/core/logger.ts", () => import("../../app/services/testing/captured-log.ts"));
vi.mock("../../app/sessions/note-taker-api.ts", () => ({ listNoteTakerSessions: vi.fn() }));

const signInAs = (role: string | null) =>
  useAuthStore.setState({ user: { id: `user-${role}`, role } as unknown as UserRecord, accessToken: "a", isAuthenticated: true });

beforeEach(() => {
  capturedLogs.length = 0;
  useNoteTakerStore.getState().reset();
  vi.mocked(listNoteTakerSessions).mockReset();
});

describe("useNoteTakerMode", () => {
  it("a role that differs from notetaker only in case and a hyphen is enough", async () => {
    vi.mocked(listNoteTakerSessions).mockResolvedValue([]);
    signInAs("Note-Taker");
    const { result } = renderHook(() => useNoteTakerMode());
    await act(async () => {});
    expect(result.current).toBe(true);
    expect(messagesAt("warn")).toEqual([]);
  });

  it("another role turns it on once the note-taker list is non-empty, warning once for that role", async () => {
    vi.mocked(listNoteTakerSessions).mockResolvedValue([{ id: "s1" } as never]);
    signInAs("student");
    const first = renderHook(() => useNoteTakerMode());
    expect(first.result.current).toBe(false);
    await act(async () => {});
    expect(first.result.current).toBe(true);
    renderHook(() => useNoteTakerMode());
    expect(listNoteTakerSessions).toHaveBeenCalledTimes(1);
    expect(messagesAt("warn")).toEqual([
      'Account has assigned note-taking work but its role was not recognised: "student". Add this role to NOTE_TAKER_ROLES if such accounts should always be note-takers.',
    ]);
  });

  it("names a missing role as (no role)", async () => {
    signInAs(null);
    useNoteTakerStore.setState({ hasAssignedSessions: true });
    renderHook(() => useNoteTakerMode());
    expect(messagesAt("warn")[0]).toContain('"(no role)"');
  });

  it.each([
    ["/notetaker-dashboard", true],
    ["/session/abc", true],
    ["/captioner/x", true],
    ["/sessions", false],
    ["/dashboard", false],
  ])("route %s is a note-taker route: %s", (path, expected) => {
    expect(isNoteTakerRoute(path)).toBe(expected);
  });
});
