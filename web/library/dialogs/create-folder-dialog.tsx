// Creates a folder (the name field takes the focus on opening, as the first control); instructors may make it shareable and pick people at once. The caller's confirm
// action does the creating (and, on the dashboard, the granting).
import { useCallback, useEffect, useState } from "react";
import { useTranslation } from "react-i18next";
import { toast } from "sonner";
import { createLogger } from "../../app/core/logger.ts";
import { Checkbox, ConfirmDialog, FormDialog, Label } from "../../app/ui/index.ts";
import type { StudentRecord } from "../folders/access-records.ts";
import type { InviteFunction, SearchFunction } from "../sharing/access-functions.ts";
import { PeoplePicker, type PickedPerson } from "../sharing/people-picker.tsx";
import { SelectedPeoplePanel } from "../sharing/selected-people-panel.tsx";
import { useUnfoldStage } from "../sharing/unfold-stage.ts";
import { NameField } from "./name-field.tsx";

const log = createLogger("CreateFolderDialog");

const NO_FAILURES: ReadonlySet<string> = new Set();

export interface CreateFolderDialogProps {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  onConfirm: (title: string, shareable: boolean, picked: PickedPerson[]) => Promise<void>;
  submitLocked?: boolean;
  dismissalLocked?: boolean;
  instructor?: boolean;
  shareablePreset?: boolean;
  search?: SearchFunction;
  invite?: InviteFunction;
}

type Pending = "untoggle" | "dismiss" | null;

export function CreateFolderDialog({ open, onOpenChange, onConfirm, submitLocked = false, dismissalLocked = false, instructor = false, shareablePreset = false, search, invite }: CreateFolderDialogProps) {
  const { t } = useTranslation();
  const canShare = instructor && search !== undefined;
  const [name, setName] = useState("");
  const [error, setError] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const [shareable, setShareable] = useState(false);
  const [picked, setPicked] = useState<PickedPerson[]>([]);
  const [resolved, setResolved] = useState<ReadonlyMap<string, StudentRecord>>(() => new Map());
  const [pending, setPending] = useState<Pending>(null);
  const stage = useUnfoldStage(open && shareable);

  useEffect(() => {
    if (open) setShareable(canShare && shareablePreset);
    // Closed from outside (the tour): nothing survives until the next opening.
    else reset();
  }, [open, canShare, shareablePreset]);

  const resolve = useCallback((people: readonly StudentRecord[]) => {
    if (people.length === 0) return;
    setResolved((current) => {
      const next = new Map(current);
      for (const person of people) next.set(person.userId, person);
      return next;
    });
  }, []);

  const addInvited = useCallback(
    (people: StudentRecord[]) => {
      resolve(people);
      setPicked((current) => {
        const have = new Set(current.map((person) => person.userId));
        return [...current, ...people.filter((person) => !have.has(person.userId)).map((person) => ({ userId: person.userId }))];
      });
    },
    [resolve],
  );

  function reset() {
    setName("");
    setError(null);
    setShareable(false);
    setPicked([]);
    setResolved(new Map());
    setPending(null);
  }

  const close = () => {
    reset();
    onOpenChange(false);
  };

  const requestClose = () => {
    if (dismissalLocked || busy) return;
    if (shareable && picked.length > 0) setPending("dismiss");
    else close();
  };

  const toggleShareable = (on: boolean) => {
    if (!on && picked.length > 0) {
      setPending("untoggle");
      return;
    }
    setShareable(on);
  };

  const submit = async () => {
    const title = name.trim();
    if (title === "") {
      setError(t("folder.folderNameRequired"));
      return;
    }
    setBusy(true);
    setError(null);
    try {
      await onConfirm(title, shareable, shareable ? picked : []);
      setBusy(false);
      close();
      toast.success(t("toast.folderCreated"));
    } catch (failure) {
      log.warn("Failed to create folder", failure);
      setBusy(false);
      setError(t("folder.createError"));
      toast.error(t("toast.folderCreateFailed"));
    }
  };

  const people = picked.flatMap((person) => {
    const record = resolved.get(person.userId);
    return record ? [record] : [];
  });

  return (
    <>
      <FormDialog
        open={open}
        onOpenChange={(next) => (next ? onOpenChange(true) : requestClose())}
        title={t("folder.createTitle")}
        description={t("folder.createDescription")}
        submitLabel={t("common.create")}
        loadingLabel={t("common.creating")}
        cancelLabel={t("common.cancel")}
        loading={busy}
        dismissalLocked={dismissalLocked}
        submitDisabled={name.trim() === "" || submitLocked}
        onSubmit={() => void submit()}
        maxWidth={stage >= 2 ? "768px" : "512px"}
        contentAttributes={{
          "data-tour": "folder-dialog",
          "data-unfold-stage": String(stage),
          className: "transition-[max-width] duration-300",
        }}
        cancelAttributes={{ "data-tour": "folder-dialog-cancel" }}
        sidePanelLayout={stage >= 2}
        sidePanel={
          <SelectedPeoplePanel
            people={people}
            onRemove={(userId) => setPicked((current) => current.filter((person) => person.userId !== userId))}
            failedIds={NO_FAILURES}
            noun="user"
            loadedCount={people.length}
            accessTotal={people.length}
            loadedStatus={false}
            hasMore={false}
            autoLoad={false}
            loadingMore={false}
            onLoadMore={() => undefined}
            expanded={stage >= 2}
            contentVisible={stage >= 3}
            invite={invite}
            onStudentsAdded={addInvited}
          />
        }
      >
        <NameField
          label={
            <>
              {t("folder.folderName")} <span className="text-muted-foreground">({t("folder.required")})</span>
            </>
          }
          placeholder={t("folder.folderPlaceholder")}
          value={name}
          onChange={(value) => {
            setName(value);
            if (error) setError(null);
          }}
          error={error}
          disabled={busy}
        />
        {canShare && (
          <div className="flex items-center gap-2">
            <Checkbox id="share-with-students" checked={shareable} disabled={busy} onCheckedChange={(checked) => toggleShareable(checked === true)} />
            <Label htmlFor="share-with-students">{t("folder.share.makeShareable")}</Label>
          </div>
        )}
        {canShare && shareable && stage >= 1 && search && (
          <PeoplePicker compact picked={picked} onPickedChange={setPicked} existingGrants={[]} failedIds={NO_FAILURES} onResolved={resolve} search={search} invite={invite} />
        )}
      </FormDialog>
      <ConfirmDialog
        open={pending === "untoggle"}
        onOpenChange={(next) => !next && setPending(null)}
        title={t("folder.share.unshareTitle")}
        description={t("folder.share.unshareWarning")}
        confirmLabel={t("folder.share.unshareConfirm")}
        cancelLabel={t("common.cancel")}
        confirmVariant="destructive"
        onConfirm={() => {
          setPicked([]);
          setShareable(false);
          setPending(null);
        }}
      />
      <ConfirmDialog
        open={pending === "dismiss"}
        onOpenChange={(next) => !next && setPending(null)}
        title={t("folder.share.dismissTitle")}
        description={t("folder.share.dismissWarning")}
        confirmLabel={t("folder.share.dismissConfirm")}
        cancelLabel={t("common.cancel")}
        confirmVariant="destructive"
        onConfirm={close}
      />
    </>
  );
}
