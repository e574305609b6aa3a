// The podium banner of the dashboard: shown while the instructor has a podium recording, with
// a way to the podium page and a confirmed stop.
import { useNavigate } from "@tanstack/react-router";
import { memo, useState } from "react";
import { useTranslation } from "react-i18next";
import { toast } from "sonner";
import { createLogger } from "../../app/core/logger.ts";
import { ConfirmDialog } from "../../app/ui/index.ts";
import { ActivePodiumBanner, stopPodiumRecording } from "../../podium/api/index.ts";
import { useActivePodiumSession } from "./use-active-podium-session.ts";

const log = createLogger("Dashboard");

// Memoised: the dashboard re-renders on every key typed in its search.
export const PodiumBannerMount = memo(function PodiumBannerMount({ enabled }: { enabled: boolean }) {
  const { t } = useTranslation();
  const navigate = useNavigate();
  const { activePodiumSession: session, markPodiumSessionStopped } = useActivePodiumSession(enabled);
  const [confirming, setConfirming] = useState(false);
  const [stopping, setStopping] = useState(false);

  const stop = async () => {
    if (!session) return;
    setStopping(true);
    try {
      await stopPodiumRecording(session.sessionId, session.podium.id);
      markPodiumSessionStopped(session.sessionId);
      setConfirming(false);
      toast.success(t("podium.banner.stopped"));
    } catch (error) {
      log.warn("Failed to stop podium recording from dashboard", error);
      toast.error(t("podium.errors.recordingStopFailed"));
    } finally {
      setStopping(false);
    }
  };

  return (
    <>
      {session && (
        <ActivePodiumBanner
          session={session}
          onView={() => void navigate({ to: "/instructorpodium", search: { resume: session.podium.id } })}
          onStop={() => setConfirming(true)}
        />
      )}
      <ConfirmDialog
        open={confirming}
        onOpenChange={setConfirming}
        title={t("podium.confirmations.endSessionTitle")}
        description={t("podium.confirmations.endSession")}
        confirmLabel={t("podium.confirmations.endSessionConfirm")}
        cancelLabel={t("common.cancel")}
        confirmVariant="destructive"
        loading={stopping}
        onConfirm={() => void stop()}
      />
    </>
  );
});
