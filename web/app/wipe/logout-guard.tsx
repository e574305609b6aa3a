// The guard in front of the user's own sign-out: while this user's recordings still wait to
// upload, it asks first, pauses the upload queue and signs out keeping them, so they upload after
// the next sign-in on this device.
import { useCallback, useRef, useState, type ReactElement } from "react";
import { useTranslation } from "react-i18next";
import { createLogger } from "../core/logger.ts";
import { queuedUploadsForUser, useUploadRecoveryStore, type PendingSession } from "../services/recovery-index.ts";
import { pauseUploadQueue, resumeUploadQueue } from "../services/upload-queue-control.ts";
import type { WipeOptions } from "./clear-user-data.ts";
import { ConfirmDialog } from "./confirm-dialog.tsx";

const log = createLogger("LogoutGuard");

export type SignOut = (options: WipeOptions) => Promise<void>;

// One sign-out at a time in this window, whichever guard started it.
let signOutInFlight = false;

/** Runs the sign-out unless one is already running; answers whether it ran. */
async function runSignOut(signOut: SignOut, options: WipeOptions, before?: () => void): Promise<boolean> {
  if (signOutInFlight) return false;
  signOutInFlight = true;
  try {
    before?.();
    await signOut(options);
  } finally {
    signOutInFlight = false;
  }
  return true;
}

/**
 * The entries a full wipe would lose: this user's queued uploads, and every recoverable entry not
 * yet given an upload plan (native files, browser recordings held in the recovery cache, and a
 * captioner's live-session audio that was never sent).
 */
export function recordingsAtRisk(entries: readonly PendingSession[], userId: string | null): number {
  const queued = queuedUploadsForUser(entries, userId).length;
  const unplanned = entries.filter((entry) => !entry.upload).length;
  return queued + unplanned;
}

export interface LogoutGuard {
  requestLogout(): void;
  dialog: ReactElement;
}

/** `signedInUserId` answers whose recordings count (the sign-in is not this folder's to know). */
export function useLogoutGuard(signOut: SignOut, signedInUserId: () => string | null): LogoutGuard {
  const { t } = useTranslation();
  const [open, setOpen] = useState(false);
  const [loading, setLoading] = useState(false);
  const [failed, setFailed] = useState(false);
  const confirming = useRef(false);

  const requestLogout = useCallback(() => {
    const entries = useUploadRecoveryStore.getState().pendingSessions;
    const userId = signedInUserId();
    if (recordingsAtRisk(entries, userId) === 0) {
      void runSignOut(signOut, {}).catch((error: unknown) => log.error("Sign-out failed", error));
      return;
    }
    setFailed(false);
    setOpen(true);
  }, [signOut, signedInUserId]);

  const confirm = useCallback(async () => {
    if (confirming.current) return;
    confirming.current = true;
    setLoading(true);
    setFailed(false);
    try {
      const ran = await runSignOut(signOut, { preserveRecordings: true }, pauseUploadQueue);
      if (!ran) {
        log.error("Sign-out already in flight; leaving the confirm dialog idle");
        setLoading(false);
        return;
      }
      setLoading(false);
      setOpen(false);
    } catch (error) {
      log.error("Sign-out failed", error);
      resumeUploadQueue();
      setFailed(true);
      setLoading(false);
    } finally {
      confirming.current = false;
    }
  }, [signOut, signedInUserId]);

  const dialog = (
    <ConfirmDialog
      open={open}
      loading={loading}
      title={t("upload.signOutTitle", { defaultValue: "Uploads in progress" })}
      description={t("upload.signOutDescription", {
        defaultValue: "A recording is still uploading. Signing out pauses the upload; it resumes the next time you sign in on this device.",
      })}
      confirmLabel={loading ? t("upload.signingOut", { defaultValue: "Signing out..." }) : t("upload.signOutConfirm", { defaultValue: "Sign out anyway" })}
      cancelLabel={t("upload.signOutCancel", { defaultValue: "Keep uploading" })}
      onConfirm={() => void confirm()}
      onOpenChange={setOpen}
    >
      <div role="alert" className="mt-3 text-sm text-red-700">
        {failed ? t("toast.signOutFailed", { defaultValue: "Signing out did not complete. Your uploads will keep going." }) : null}
      </div>
    </ConfirmDialog>
  );

  return { requestLogout, dialog };
}
