import { act, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { capturedLogs, messagesAt } from "../services/testing/captured-log.ts";
import { useUploadRecoveryStore, type PendingSession } from "../services/recovery-index.ts";
import { isUploadQueuePaused, registerUploadQueue } from "../services/upload-queue-control.ts";
import { recordingsAtRisk, useLogoutGuard, type SignOut } from "./logout-guard.tsx";

vi.mock("../core/logger.ts", () => import("../services/testing/captured-log.ts"));

const signedInUserId = () => "u1";

function Guarded({ signOut, label = "Sign out" }: { signOut: SignOut; label?: string }) {
  const { requestLogout, dialog } = useLogoutGuard(signOut, signedInUserId);
  return (
    <>
      <button onClick={requestLogout}>{label}</button>
      {dialog}
    </>
  );
}

const OWN_UPLOAD: PendingSession = {
  recoveryId: "r1",
  type: "recording",
  title: "Lecture",
  filename: "recording.webm",
  mimeType: "audio/webm",
  durationMs: null,
  blobSizeBytes: 3,
  createdAt: 1,
  upload: { phase: "waiting", ownerUserId: "u1", partSize: 5_242_880, totalParts: 1, completedParts: [], updatedAt: 1 },
};

beforeEach(() => {
  capturedLogs.length = 0;
  useUploadRecoveryStore.setState({ pendingSessions: [OWN_UPLOAD] });
});
afterEach(() => {
  useUploadRecoveryStore.setState({ pendingSessions: [] });
  registerUploadQueue(null);
});

it.each([
  ["own queued upload", [OWN_UPLOAD], 1],
  ["another user's queued upload", [{ ...OWN_UPLOAD, upload: { ownerUserId: "u2" } }], 0],
  ["native recording without a plan", [{ recoveryId: "n1", type: "recording", nativeRecordingId: "screen-recording-1" }], 1],
  ["browser recording without a plan", [{ recoveryId: "b1", type: "recording" }], 1],
  ["cached file upload without a plan", [{ recoveryId: "f1", type: "file-upload" }], 1],
  ["captioner session without a plan", [{ recoveryId: "captioner-s1", type: "captioner-session", localSessionId: "s1" }], 1],
] as [string, PendingSession[], number][])("counts at risk: %s", (_name, entries, expected) => {
  expect(recordingsAtRisk(entries, "u1")).toBe(expected);
});

describe("the confirmed sign-out", () => {
  it("that fails keeps the dialog open with the failure text and resumes the uploads", async () => {
    const requestPass = vi.fn();
    registerUploadQueue({ abortRunningPass: vi.fn(), requestPass });
    let fail!: (error: Error) => void;
    const signOut = vi.fn<SignOut>(() => new Promise<void>((_resolve, reject) => (fail = reject)));
    render(<Guarded signOut={signOut} />);

    fireEvent.click(screen.getByRole("button", { name: "Sign out" }));
    fireEvent.click(screen.getByRole("button", { name: "Sign out anyway" }));
    expect(signOut).toHaveBeenCalledWith({ preserveRecordings: true });
    expect(isUploadQueuePaused()).toBe(true);
    expect(screen.getByRole("button", { name: "Signing out..." })).toBeTruthy();
    expect((screen.getByRole("button", { name: "Keep uploading" }) as HTMLButtonElement).disabled).toBe(true);

    await act(async () => fail(new Error("offline")));
    expect(screen.getByRole("alert").textContent).toBe("Signing out did not complete. Your uploads will keep going.");
    expect(screen.getByRole("alertdialog", { name: "Uploads in progress" })).toBeTruthy();
    expect(isUploadQueuePaused()).toBe(false);
    expect(requestPass).toHaveBeenCalledTimes(1);
    expect(messagesAt("error")).toEqual(["Sign-out failed"]);
  });

  it("runs once per window even from two guards", async () => {
    let finish!: () => void;
    const signOut = vi.fn<SignOut>(() => new Promise<void>((resolve) => (finish = resolve)));
    useUploadRecoveryStore.setState({ pendingSessions: [] });
    render(
      <>
        <Guarded signOut={signOut} label="First" />
        <Guarded signOut={signOut} label="Second" />
      </>,
    );
    fireEvent.click(screen.getByRole("button", { name: "First" }));
    fireEvent.click(screen.getByRole("button", { name: "Second" }));
    await act(async () => finish());
    expect(signOut).toHaveBeenCalledTimes(1);
    expect(signOut).toHaveBeenCalledWith({});
  });
});
