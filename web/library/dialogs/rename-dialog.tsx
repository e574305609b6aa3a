// Renames a folder or a session. The field starts from the current name at each opening; a name
// that is the same after trimming closes without a request.
import { useEffect, useState } from "react";
import { useTranslation } from "react-i18next";
import { toast } from "sonner";
import { createLogger } from "../../app/core/logger.ts";
import { FormDialog } from "../../app/ui/index.ts";
import { NameField } from "./name-field.tsx";

const log = createLogger("RenameDialog");

export type RenameItemType = "folder" | "session";

export interface RenameDialogProps {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  currentName: string;
  itemType: RenameItemType;
  onConfirm: (newName: string) => Promise<void>;
}

export function RenameDialog({ open, onOpenChange, currentName, itemType, onConfirm }: RenameDialogProps) {
  const { t } = useTranslation();
  const [name, setName] = useState(currentName);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);

  useEffect(() => {
    if (!open) return;
    setName(currentName);
    setError(null);
    setBusy(false);
  }, [open, currentName]);

  const submit = async () => {
    const trimmed = name.trim();
    if (trimmed === "") {
      setError(t("rename.nameRequired"));
      return;
    }
    if (trimmed === currentName.trim()) {
      onOpenChange(false);
      return;
    }
    setBusy(true);
    setError(null);
    try {
      await onConfirm(trimmed);
      setBusy(false);
      onOpenChange(false);
      toast.success(itemType === "folder" ? t("toast.folderRenamed") : t("toast.sessionRenamed"));
    } catch (failure) {
      log.warn("Failed to rename item", failure);
      setBusy(false);
      setError(t("rename.error"));
      toast.error(t("toast.renameFailed"));
    }
  };

  return (
    <FormDialog
      open={open}
      onOpenChange={onOpenChange}
      title={t("rename.title", { type: itemType })}
      description={`Give this ${itemType} a new name.`}
      submitLabel={t("common.save")}
      loadingLabel={t("common.saving")}
      cancelLabel={t("common.cancel")}
      loading={busy}
      submitDisabled={name.trim() === ""}
      onSubmit={() => void submit()}
    >
      <NameField label={t("rename.nameLabel")} value={name} onChange={setName} error={error} disabled={busy} />
    </FormDialog>
  );
}
