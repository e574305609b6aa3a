import { beforeEach, describe, expect, it, vi } from "vitest";
import { apiJson } from "../../app/api/client.ts";
import { ApiError } from "../../app/api/api-error.ts";
import { capturedLogs, messagesAt } from "../../app/services/testing/captured-log.ts";
import { formatSince, podiumBlocker, podiumStatusKey, toPodiumRecord } from "./podium-records.ts";
import { getActivePodiumSession, isPodiumPermissionDenied, PodiumsApi } from "./podiums-api.ts";

vi.mock("../../app/core/logger.ts", () => import("../../app/services/testing/captured-log.ts"));
vi.mock("../../app/api/client.ts", () => ({ apiJson: vi.fn() }));

const api = vi.mocked(apiJson);
const base = { id: "p1", is_online: 1, status: "standby" };

beforeEach(() => {
  api.mockReset();
  capturedLogs.length = 0;
});

describe("podium records", () => {
  it("reads snake_case with defaults, and an unknown status as offline with a warning naming it", () => {
    const record = toPodiumRecord({ ...base, status: "maintenance", hardware_id: "hw", active_session: { session_id: "s1" }, recording_started_at: "2025-01-01T10:00:00Z" });
    expect(record).toMatchObject({ status: "offline", needsRotating: false, localStreamId: "", hardwareId: "hw", orgId: null });
    expect(record.activeSession).toEqual({ sessionId: "s1", title: null, isMine: false, startedAt: "2025-01-01T10:00:00Z" });
    expect(record.cameras).toBeUndefined();
    expect(messagesAt("warn")).toEqual([expect.stringContaining('"maintenance"')]);
    toPodiumRecord({ ...base, status: undefined });
    expect(messagesAt("warn")).toHaveLength(1);
  });

  it.each([
    ["0", false],
    ["false", false],
    ["", false],
    [0, false],
    [null, false],
    [undefined, false],
    [2, true],
    ["1", true],
    ["true", true],
    [true, true],
  ])("the flag %j reads %s", (value, expected) => {
    expect(toPodiumRecord({ ...base, is_online: value, needs_rotating: value })).toMatchObject({ isOnline: expected, needsRotating: expected });
  });

  it.each([
    ["offline comes first", { is_online: "0", cameras: [] }, "offline", "podium.cameraList.status.offline"],
    ["an unknown status is offline though the podium is online", { status: "maintenance" }, "offline", "podium.cameraList.status.offline"],
    ["recording is ready whatever its devices", { status: "recording", cameras: [], microphones: [] }, null, "podium.cameraList.status.recording"],
    ["paused is ready", { status: "paused", camera_permission: "denied" }, null, "podium.cameraList.status.paused"],
    ["no camera list entries, no microphone list", { cameras: [] }, "noCamera", "podium.cameraList.status.noCamera"],
    ["no microphones", { cameras: [{ id: "c" }], microphones: [] }, "noMicrophone", "podium.cameraList.status.noMicrophone"],
    ["both lists empty", { cameras: [], microphones: [] }, "noDevices", "podium.cameraList.status.noDevices"],
    ["camera permission denied", { camera_permission: "denied", microphone_permission: "authorized" }, "permission", "podium.cameraList.status.needsAttention"],
    ["microphone permission not determined", { microphone_permission: "notDetermined" }, "permission", "podium.cameraList.status.needsAttention"],
    ["all granted", { camera_permission: "authorized", microphone_permission: "authorized" }, null, "podium.cameraList.status.online"],
  ])("%s", (_, fields, blocker, key) => {
    const record = toPodiumRecord({ ...base, ...fields });
    expect(podiumBlocker(record)).toBe(blocker);
    expect(podiumStatusKey(record)).toBe(key);
  });

  it("formats the time since a start", () => {
    expect([59_999, 60_000, 59 * 60_000, 60 * 60_000, 125 * 60_000 + 59_000].map(formatSince)).toEqual(["<1 min", "1 min", "59 min", "1h 0m", "2h 5m"]);
  });
});

describe("podium requests", () => {
  it("encodes ids into paths and leaves out a missing folder", async () => {
    api.mockResolvedValue({ status: "success", data: { sessionId: "s/1" } });
    await PodiumsApi.command("pause", "s/1", "p?1");
    await PodiumsApi.setDevices("a#b", { mic: "m1" });
    await PodiumsApi.startRecording({ podiumId: "p1", title: "T", folderId: null });
    await PodiumsApi.startRecording({ podiumId: "p1", title: "T", folderId: "f1" });
    expect(api.mock.calls).toEqual([
      ["/self/sessions/s%2F1/pause-podium-recording", { method: "POST", body: { podiumId: "p?1" } }],
      ["/self/podiums/a%23b/set-devices", { method: "POST", body: { mic: "m1" } }],
      ["/self/sessions/start-podium-recording", { method: "POST", body: { podiumId: "p1", title: "T" } }],
      ["/self/sessions/start-podium-recording", { method: "POST", body: { podiumId: "p1", title: "T", folderId: "f1" } }],
    ]);
  });

  it("asks for the active session with 403 expected, and the 403 still fails the call", async () => {
    api.mockRejectedValueOnce(new ApiError(403, { status: "error" }));
    await expect(getActivePodiumSession()).rejects.toMatchObject({ status: 403 });
    expect(api).toHaveBeenCalledWith("/self/podiums/active-session", { expectedStatuses: [403] });
    api.mockResolvedValueOnce({ status: "success", data: { sessionId: "s1", status: "paused", podium: { id: "p1" } } });
    await expect(getActivePodiumSession()).resolves.toEqual({ sessionId: "s1", title: null, status: "paused", startedAt: null, podium: { id: "p1", name: null, hardwareId: null } });
  });

  it("tells the permission refusal apart", () => {
    expect(isPodiumPermissionDenied(new ApiError(422, { code: "podium-permission-denied" }))).toBe(true);
    expect(isPodiumPermissionDenied(new ApiError(422, { code: "other" }))).toBe(false);
    expect(isPodiumPermissionDenied(new ApiError(409, { code: "podium-permission-denied" }))).toBe(false);
  });
});
