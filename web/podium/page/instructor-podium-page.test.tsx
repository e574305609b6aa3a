import "../../i18n/index.ts";
import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { apiJson } from "../../app/api/client.ts";
import { ApiError } from "../../app/api/api-error.ts";
import { capturedLogs } from "../../app/services/testing/captured-log.ts";
import type { PreviewRoomEvents, PreviewTrack } from "./preview-room.ts";
import { InstructorPodiumPage, STANDBY_REFRESH_MS } from "./instructor-podium-page.tsx";

vi.mock("../../app/core/logger.ts", () => import("../../app/services/testing/captured-log.ts"));
vi.mock("../../app/api/client.ts", () => ({ apiJson: vi.fn() }));
const hoisted = vi.hoisted(() => ({
  toasts: [] as string[],
  navigate: vi.fn(),
  search: {} as Record<string, unknown>,
  rooms: [] as { events: PreviewRoomEvents; connects: [string, string][]; left: boolean; fail: boolean }[],
  failConnect: false,
}));
vi.mock("sonner", () => ({ toast: { error: (text: string) => hoisted.toasts.push(text), info: (text: string) => hoisted.toasts.push(text), success: (text: string) => hoisted.toasts.push(text) } }));
vi.mock("@tanstack/react-router", () => ({ useNavigate: () => hoisted.navigate, useSearch: () => hoisted.search }));
vi.mock("./preview-room.ts", () => ({
  createPreviewRoom: (events: PreviewRoomEvents) => {
    const room = { events, connects: [] as [string, string][], left: false, fail: hoisted.failConnect };
    hoisted.rooms.push(room);
    return {
      connect: async (url: string, token: string) => {
        room.connects.push([url, token]);
        if (room.fail) throw new Error(`cannot reach ${url} with ${token}`);
      },
      disconnect: () => void (room.left = true),
    };
  },
}));

// Whole page renders under fake timers: slow on a busy machine.
vi.setConfig({ testTimeout: 30_000 });

const api = vi.mocked(apiJson);
const HALL = "6d1f4b52-7c0e-4a51-9e43-0a7f3c1b2d01";
const OTHER = "6d1f4b52-7c0e-4a51-9e43-0a7f3c1b2d09";
const ok = (data: unknown) => ({ status: "success", data });

type Raw = Record<string, unknown>;
let podiums: Raw[];
let routes: Record<string, (body: unknown) => unknown>;
const requests = () => api.mock.calls.map(([path, options]) => `${(options as { method?: string } | undefined)?.method ?? "GET"} ${path}`);
const hall = (fields: Raw = {}): Raw => ({ id: HALL, name: "Lecture Hall A", is_online: 1, status: "standby", cameras: [{ id: "c1", name: "Front", is_active: 1 }], microphones: [{ id: "m1", name: "Lectern", is_active: true }], ...fields });
const busy = (isMine: boolean, fields: Raw = {}) =>
  hall({ status: "recording", active_session: { session_id: "s-live", title: "Morning lecture", is_mine: isMine, started_at: new Date(Date.now() - 90_000).toISOString() }, ...fields });

let visibility: DocumentVisibilityState;
const setVisibility = (value: DocumentVisibilityState) => {
  visibility = value;
  act(() => void document.dispatchEvent(new Event("visibilitychange")));
};
const flush = (ms = 0) => act(() => vi.advanceTimersByTimeAsync(ms));
const button = (name: string | RegExp) => screen.getByRole("button", { name });

async function openPage(search: Record<string, unknown> = {}) {
  hoisted.search = search;
  render(<InstructorPodiumPage />);
  await flush();
}

async function choose(name = "Lecture Hall A") {
  fireEvent.click(screen.getByRole("radio", { name: new RegExp(name) }));
  await flush();
}

beforeEach(() => {
  vi.useFakeTimers();
  visibility = "visible";
  vi.spyOn(document, "visibilityState", "get").mockImplementation(() => visibility);
  vi.stubGlobal("RTCPeerConnection", function RTCPeerConnection() {});
  hoisted.toasts.length = 0;
  hoisted.rooms.length = 0;
  hoisted.failConnect = false;
  hoisted.navigate.mockReset();
  capturedLogs.length = 0;
  podiums = [hall(), { id: OTHER, name: "Room 204", is_online: "0", status: "standby" }];
  routes = {
    "GET /self/podiums/organisation": () => ok(podiums),
    [`GET /self/podiums/${HALL}`]: () => ok(podiums[0]),
    [`POST /self/podiums/${HALL}/start-preview-stream`]: () => ok({ roomName: "r", livekitUrl: "wss://media.example/secret", viewerToken: "tok-123" }),
    "POST /self/sessions/start-podium-recording": () => ok({ sessionId: "s-new" }),
  };
  api.mockReset();
  api.mockImplementation(async (path: string, options?: { method?: string; body?: unknown }) => {
    const route = routes[`${options?.method ?? "GET"} ${path}`];
    if (!route) throw new ApiError(404, null);
    return route(options?.body);
  });
});
afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

describe("standby", () => {
  it("refreshes every 15 s only while visible, fetches at once on return, and lets go of a podium that became blocked", async () => {
    await openPage();
    expect(requests()).toEqual(["GET /self/podiums/organisation"]);
    await choose();
    expect((screen.getByLabelText("Session title") as HTMLInputElement).value).toMatch(/^Lecture Hall A - \w+ \d+, \d{4}$/);
    expect(button("Continue").hasAttribute("disabled")).toBe(false);
    // Blocked rows cannot be chosen.
    fireEvent.keyDown(screen.getByRole("radio", { name: /Room 204/ }), { key: "Enter" });
    expect(screen.getByRole("radio", { name: /Lecture Hall A/ }).getAttribute("aria-checked")).toBe("true");

    setVisibility("hidden");
    await flush(4 * STANDBY_REFRESH_MS);
    expect(requests()).toHaveLength(1);
    podiums = [hall({ is_online: "0" }), podiums[1]!];
    setVisibility("visible");
    await flush();
    expect(requests()).toHaveLength(2);
    expect(screen.getByRole("radio", { name: /Lecture Hall A/ }).getAttribute("aria-checked")).toBe("false");
    expect(hoisted.toasts).toEqual(["The selected Podium is no longer available."]);
    expect(button("Continue").hasAttribute("disabled")).toBe(true);
  });

  it.each([
    ["a resume that is no UUID is ignored", { resume: "not-a-uuid" }, [], ["GET /self/podiums/organisation"]],
    ["a resume not in the list is told once", { resume: "6d1f4b52-7c0e-4a51-9e43-0a7f3c1b2d77" }, ["That Podium isn't available right now."], ["GET /self/podiums/organisation"]],
    ["a resume in the list proceeds to the preview", { resume: HALL, sharedfolder: "x" }, [], ["GET /self/podiums/organisation", `GET /self/podiums/${HALL}`, `POST /self/podiums/${HALL}/start-preview-stream`]],
  ])("%s", async (_, search, toasts, sent) => {
    await openPage(search);
    await flush(STANDBY_REFRESH_MS);
    expect(hoisted.toasts).toEqual(toasts);
    expect([...new Set(requests())]).toEqual(sent);
  });
});

describe("proceeding", () => {
  it("adopts the user's own recording with its title, and files a new recording into the shared folder", async () => {
    podiums = [busy(true)];
    await openPage({ sharedfolder: "3f2b0c7e-1111-4a2b-9c3d-444455556666" });
    await choose();
    expect(screen.getByText("Continuing your recording in progress")).toBeTruthy();
    expect((screen.getByLabelText("Session title") as HTMLInputElement).value).toBe("Morning lecture");
    fireEvent.click(button("Continue"));
    await flush();
    expect(screen.getByTestId("podium-stopwatch").textContent).toBe("1:30");
    expect(button("Stop recording")).toBeTruthy();

    // Ending it, then starting anew, sends the shared folder.
    routes["POST /self/sessions/s-live/stop-podium-recording"] = () => undefined;
    fireEvent.click(button("Stop recording"));
    await flush();
    fireEvent.click(button("End session"));
    await flush();
    expect(screen.getByText("Recording saved")).toBeTruthy();
    fireEvent.click(button("Go to dashboard"));
    expect(hoisted.navigate).toHaveBeenCalledWith({ to: "/dashboard" });
    fireEvent.click(button("Start recording"));
    await flush();
    expect(api).toHaveBeenLastCalledWith("/self/sessions/start-podium-recording", {
      method: "POST",
      body: { podiumId: HALL, title: "Morning lecture", folderId: "3f2b0c7e-1111-4a2b-9c3d-444455556666" },
    });
  });

  it("asks before taking over another user's recording, enabled once the name is typed", async () => {
    podiums = [busy(false)];
    await openPage();
    await choose();
    fireEvent.click(button("Continue"));
    await flush();
    expect(screen.getByRole("dialog", { name: "Take over this Podium?" })).toBeTruthy();
    const confirm = button("Take over");
    const field = screen.getByLabelText("Type Lecture Hall A to confirm");
    for (const [typed, enabled] of [["Lecture Hall", false], ["  lecture hall a ", true]] as const) {
      fireEvent.change(field, { target: { value: typed } });
      expect(confirm.hasAttribute("disabled")).toBe(!enabled);
    }
  });

  it("a release that does not free the podium in 20 s is told", async () => {
    podiums = [busy(false)];
    routes[`POST /self/podiums/${HALL}/release`] = () => undefined;
    await openPage();
    await choose();
    fireEvent.click(button("Continue"));
    await flush();
    fireEvent.change(screen.getByLabelText("Type Lecture Hall A to confirm"), { target: { value: "Lecture Hall A" } });
    fireEvent.click(button("Take over"));
    await flush(20_000);
    expect(hoisted.toasts).toEqual(["The Podium is still busy. Please try again in a moment."]);
    expect(screen.getByRole("dialog", { name: "Take over this Podium?" })).toBeTruthy();
  });

  it.each([
    ["a 422 permission refusal", new ApiError(422, { code: "podium-permission-denied" }), ["The Podium doesn't have permission to use its camera or microphone."], false],
    ["a 403 goes to the dashboard with one toast", new ApiError(403, null), ["You don't have permission to use the Podium."], true],
    ["another failure", new ApiError(500, null), ["Could not start the preview. Please try again."], false],
  ])("starting the preview: %s", async (_, failure, toasts, redirected) => {
    routes[`POST /self/podiums/${HALL}/start-preview-stream`] = () => {
      throw failure;
    };
    await openPage();
    await choose();
    fireEvent.click(button("Continue"));
    await flush();
    expect(hoisted.toasts).toEqual(toasts);
    expect(hoisted.navigate.mock.calls.length).toBe(redirected ? 1 : 0);
    expect(screen.getByTestId("podium-page").dataset.phase).toBe("STANDBY");
  });
});

describe("the watchdog on the page", () => {
  it("shows the offline notice after two offline polls, toasts a device error once, and an ending elsewhere returns to standby", async () => {
    podiums = [busy(true)];
    await openPage();
    await choose();
    fireEvent.click(button("Continue"));
    await flush();
    const live = podiums[0]!;
    const error = { session_id: "s-live", stage: "upload", message: "Disk full", at: "2025-01-01T10:00:00Z" };
    for (const answer of [hall({ is_online: 0 }), hall({ is_online: 0 })]) {
      routes[`GET /self/podiums/${HALL}`] = () => ok(answer);
      await flush(10_000);
    }
    expect(screen.getByText("The Podium is offline. Check its network connection.")).toBeTruthy();
    routes[`GET /self/podiums/${HALL}`] = () => ok({ ...live, device_error: error });
    await flush(20_000);
    expect(screen.queryByText("The Podium is offline. Check its network connection.")).toBeNull();
    expect(hoisted.toasts).toEqual(["The Podium reported a problem (upload): Disk full"]);
    routes[`GET /self/podiums/${HALL}`] = () => ok(hall({ device_error: error }));
    await flush(20_000);
    expect(screen.getByRole("dialog", { name: "Recording ended" }).textContent).toContain("Disk full");
    expect(screen.getByTestId("podium-page").dataset.phase).toBe("STANDBY");
    expect(hoisted.toasts).toHaveLength(1);
  });
});

describe("the live preview", () => {
  const videoTrack = (): PreviewTrack => ({ kind: "video", mediaStreamTrack: {} as MediaStreamTrack, attach: (element) => element!, detach: () => [] });

  it("connects 250 ms after the credentials, and an attached video hides the loading text", async () => {
    await openPage();
    await choose();
    fireEvent.click(button("Continue"));
    await flush(249);
    expect(hoisted.rooms[0]!.connects).toEqual([]);
    await flush(1);
    expect(hoisted.rooms[0]!.connects).toEqual([["wss://media.example/secret", "tok-123"]]);
    expect(screen.getByTestId("podium-video-status").textContent).toBe("Preparing the preview...");
    expect(screen.getByTestId("podium-phase").textContent).toBe("Previewing");
    act(() => hoisted.rooms[0]!.events.onTrackSubscribed(videoTrack()));
    expect(screen.queryByTestId("podium-video-status")).toBeNull();
  });

  it("never connects when the page is left sooner", async () => {
    await openPage();
    await choose();
    fireEvent.click(button("Continue"));
    await flush(100);
    cleanup();
    await flush(1_000);
    expect(hoisted.rooms[0]!.connects).toEqual([]);
    expect(hoisted.rooms[0]!.left).toBe(true);
  });

  it.each([
    ["a failing connect", () => void (hoisted.failConnect = true), "LiveKit preview error"],
    ["a window without WebRTC", () => vi.stubGlobal("RTCPeerConnection", undefined), "Live preview unavailable: this window has no WebRTC"],
  ])("%s shows the connection failure in place of the video, and no address or token reaches the log", async (_, arrange, logged) => {
    arrange();
    await openPage();
    await choose();
    fireEvent.click(button("Continue"));
    await flush(300);
    expect(screen.getByTestId("podium-video-status").textContent).toBe("Could not connect to the camera preview.");
    expect(capturedLogs.map((record) => record.message)).toContain(logged);
    expect(JSON.stringify(capturedLogs)).not.toMatch(/tok-123|media\.example/);
    expect(button("Start recording").hasAttribute("disabled")).toBe(false);
  });
});
