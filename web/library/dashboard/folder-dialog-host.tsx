// The create-folder dialog as the dashboard and the layout open it: the folder is created and the
// people picked are granted access; while the onboarding tour runs it is locked and the tour may
// close it.
import { memo, useEffect, useRef } from "react";
import { useTranslation } from "react-i18next";
import { toast } from "sonner";
import { useAuthStore } from "../../app/auth/auth-store.ts";
import { isInstructor } from "../../app/records/user.ts";
import { useOnboardingStore } from "../../app/stores/onboarding-store.ts";
import { CreateFolderDialog } from "../dialogs/create-folder-dialog.tsx";
import { useFolderStore } from "../folders/folder-store.ts";
import { viewerAccess } from "../sharing/access-functions.ts";
import { createFolderWithPeople } from "./create-with-people.ts";

export const TOUR_CLOSE_FOLDER_DIALOG_EVENT = "vt-tour-close-folder-dialog";

/** The tour's hooks while the dialog is open. */
function useTourHooks(open: boolean, onOpenChange: (open: boolean) => void): void {
  const latest = useRef(onOpenChange);
  latest.current = onOpenChange;
  useEffect(() => {
    if (!open) return;
    const close = () => latest.current(false);
    const tour = useOnboardingStore.getState();
    tour.signalEvent("folder-dialog-opened");
    // Closed directly: while the tour runs the dialog ignores Escape and Cancel.
    const unregister = tour.registerCleanup(close);
    document.addEventListener(TOUR_CLOSE_FOLDER_DIALOG_EVENT, close);
    return () => {
      unregister();
      document.removeEventListener(TOUR_CLOSE_FOLDER_DIALOG_EVENT, close);
      useOnboardingStore.getState().signalEvent("folder-dialog-closed");
    };
  }, [open]);
}

// Memoised: the dashboard re-renders on every key typed in its search.
export const FolderDialogHost = memo(function FolderDialogHost({ open, onOpenChange, shareablePreset = false }: { open: boolean; onOpenChange: (open: boolean) => void; shareablePreset?: boolean }) {
  const { t } = useTranslation();
  const instructor = useAuthStore((state) => isInstructor(state.user));
  const tourRunning = useOnboardingStore((state) => state.running);
  useTourHooks(open, onOpenChange);

  const confirm = async (title: string, shareable: boolean, picked: readonly { userId: string }[]) => {
    const warning = await createFolderWithPeople({
      title,
      shareable,
      picked,
      createFolder: (name, isShared) => useFolderStore.getState().createFolder(name, isShared),
      grant: viewerAccess.grant,
    });
    if (warning) toast.error(t(warning));
  };

  return (
    <CreateFolderDialog
      open={open}
      onOpenChange={onOpenChange}
      onConfirm={confirm}
      submitLocked={tourRunning}
      dismissalLocked={tourRunning}
      instructor={instructor}
      shareablePreset={shareablePreset}
      search={viewerAccess.search}
      invite={viewerAccess.invite}
    />
  );
});
