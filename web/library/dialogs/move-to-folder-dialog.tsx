// Moves the selected sessions into one folder, or, without folders, offers to create one.
import { memo, useState } from "react";
import { useTranslation } from "react-i18next";
import { toast } from "sonner";
import { createLogger } from "../../app/core/logger.ts";
import { Button, ConfirmDialog, Label, Select, SelectContent, SelectItem, SelectTrigger, SelectValue } from "../../app/ui/index.ts";

const log = createLogger("MoveToFolderDialog");

export interface MoveTarget {
  id: string;
  title: string;
}

export interface MoveToFolderDialogProps {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  folders: readonly MoveTarget[];
  sessionCount: number;
  onConfirm: (folderId: string) => Promise<void>;
  onCreateFolder: () => void;
}

export const moveDescription = (count: number): string => `Move ${count === 1 ? "1 session" : `${count} sessions`} to a folder.`;

/** Memoised, for the dashboard, which re-renders on every key of its search: give it stable handlers. */
export const MoveToFolderDialog = memo(function MoveToFolderDialog({ open, onOpenChange, folders, sessionCount, onConfirm, onCreateFolder }: MoveToFolderDialogProps) {
  const { t } = useTranslation();
  const [chosen, setChosen] = useState("");
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);

  const close = () => {
    setChosen("");
    setError(null);
    onOpenChange(false);
  };

  const confirm = async () => {
    if (chosen === "") return;
    setBusy(true);
    setError(null);
    try {
      await onConfirm(chosen);
      setBusy(false);
      close();
      toast.success(t("toast.sessionsMovedDialog"));
    } catch (failure) {
      log.warn("Failed to move sessions to folder", failure);
      setBusy(false);
      setError(t("folder.moveError"));
      toast.error(t("toast.sessionsMoveDialogFailed"));
    }
  };

  const withFolders = folders.length > 0;
  return (
    <ConfirmDialog
      open={open}
      onOpenChange={(next) => (next ? onOpenChange(true) : close())}
      title={t("folder.moveToFolder")}
      description={moveDescription(sessionCount)}
      loading={busy}
      confirmLabel={t("common.move")}
      loadingLabel={t("common.moving")}
      cancelLabel={withFolders ? t("common.cancel") : null}
      confirmDisabled={chosen === ""}
      {...(withFolders ? { onConfirm: () => void confirm() } : {})}
    >
      {withFolders ? (
        <div className="flex flex-col gap-2">
          <Label id="move-destination-label">{t("folder.destinationFolder")}</Label>
          <Select value={chosen} onValueChange={setChosen} disabled={busy}>
            <SelectTrigger aria-labelledby="move-destination-label" className="w-full">
              <SelectValue placeholder={t("folder.selectAFolder")} />
            </SelectTrigger>
            <SelectContent>
              <SelectItem value="__none" disabled>
                {t("folder.selectAFolder")}
              </SelectItem>
              {folders.map((folder) => (
                <SelectItem key={folder.id} value={folder.id}>
                  {folder.title}
                </SelectItem>
              ))}
            </SelectContent>
          </Select>
          {error && (
            <p role="alert" className="text-sm text-destructive">
              {error}
            </p>
          )}
        </div>
      ) : (
        <div className="flex flex-col items-start gap-3">
          <p className="text-sm text-muted-foreground">{t("folder.noFolders")}</p>
          <Button
            type="button"
            onClick={() => {
              close();
              onCreateFolder();
            }}
          >
            {t("folder.createFolder")}
          </Button>
        </div>
      )}
    </ConfirmDialog>
  );
});
