// The two dialogs that edit who may use a folder: ShareFolderDialog (viewers, with invitations)
// and CollaboratorsDialog (authors). Both open with everyone who has access picked, and a save
// grants the additions and revokes the removals.
import { useCallback, useMemo, useState } from "react";
import { useTranslation } from "react-i18next";
import { toast } from "sonner";
import { ApiError } from "../../app/api/api-error.ts";
import { createLogger } from "../../app/core/logger.ts";
import { FormDialog } from "../../app/ui/index.ts";
import type { FolderAccessGrant, StudentRecord } from "../folders/access-records.ts";
import { walkFolderAccess } from "../folders/folder-access-api.ts";
import type { AccessFunctions, InviteFunction } from "./access-functions.ts";
import { useFolderAccessLoader, type AccessLoadKind } from "./folder-access-loader.ts";
import { PeoplePicker, type PickedPerson } from "./people-picker.tsx";
import { failureText, saveAccess } from "./save-access.ts";
import { SelectedPeoplePanel } from "./selected-people-panel.tsx";
import { useUnfoldStage } from "./unfold-stage.ts";

const log = createLogger("FolderSharing");

export interface AccessDialogProps extends AccessFunctions {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  folderId: string;
  folderTitle: string;
}

interface Variant {
  noun: "user" | "collaborator";
  titleKey: string;
  explanationKey?: string;
  updatedKey: string;
  validationKey: string;
  refreshAfterFailure: boolean;
  logs: { initial: string; more: string; save: string };
}

const VIEWERS: Variant = {
  noun: "user",
  titleKey: "folder.share.dialogTitle",
  updatedKey: "folder.share.updatedToast",
  validationKey: "folder.share.errorValidation",
  refreshAfterFailure: true,
  logs: { initial: "Failed to load folder access list", more: "Failed to load more folder access grants", save: "Failed to update folder sharing" },
};

const COLLABORATORS: Variant = {
  noun: "collaborator",
  titleKey: "folder.collaborators.dialogTitle",
  explanationKey: "folder.collaborators.explanation",
  updatedKey: "folder.collaborators.updatedToast",
  validationKey: "folder.collaborators.errorValidation",
  refreshAfterFailure: false,
  logs: { initial: "Failed to load folder collaborator list", more: "Failed to load more folder collaborators", save: "Failed to update folder collaborators" },
};

const personOf = (grant: FolderAccessGrant): StudentRecord => ({ userId: grant.userId, firstName: grant.firstName, lastName: grant.lastName, email: grant.email });

const uniqueIds = (ids: readonly string[]): PickedPerson[] => [...new Set(ids)].map((userId) => ({ userId }));

function AccessDialog({ open, onOpenChange, folderId, folderTitle, grant, revoke, search, loadPage, invite, variant }: AccessDialogProps & { invite?: InviteFunction; variant: Variant }) {
  const { t } = useTranslation();
  const [picked, setPicked] = useState<PickedPerson[]>([]);
  const [resolved, setResolved] = useState<ReadonlyMap<string, StudentRecord>>(() => new Map());
  const [failedIds, setFailedIds] = useState<ReadonlySet<string>>(() => new Set());
  const [saving, setSaving] = useState(false);
  const stage = useUnfoldStage(open);

  const resolve = useCallback((people: readonly StudentRecord[]) => {
    if (people.length === 0) return;
    setResolved((current) => {
      const next = new Map(current);
      for (const person of people) next.set(person.userId, person);
      return next;
    });
  }, []);

  const onPageLoaded = useCallback(
    (grants: FolderAccessGrant[], kind: AccessLoadKind) => {
      resolve(grants.map(personOf));
      if (kind === "initial") setPicked(grants.map((grant) => ({ userId: grant.userId })));
      else setPicked((current) => {
        const have = new Set(current.map((person) => person.userId));
        return [...current, ...grants.filter((grant) => !have.has(grant.userId)).map((grant) => ({ userId: grant.userId }))];
      });
    },
    [resolve],
  );
  const onError = useCallback(
    (error: unknown, kind: AccessLoadKind) => {
      log.warn(kind === "initial" ? variant.logs.initial : variant.logs.more, error);
      toast.error(t("folder.share.errorGeneric"));
    },
    [t, variant],
  );
  const loader = useFolderAccessLoader({ open, folderId, loadPage, onPageLoaded, onError });

  const existingIds = useMemo(() => new Set(loader.grants.map((grant) => grant.userId)), [loader.grants]);
  const pickedIds = useMemo(() => new Set(picked.map((person) => person.userId)), [picked]);
  const additions = picked.map((person) => person.userId).filter((id) => !existingIds.has(id));
  const removals = loader.grants.map((grant) => grant.userId).filter((id) => !pickedIds.has(id));
  const changed = additions.length + removals.length > 0;
  const panelCount = (loader.totalCount || loader.grants.length) - removals.length + additions.length;
  const people = picked.flatMap((person) => {
    const record = resolved.get(person.userId);
    return record ? [record] : [];
  });

  const resetAll = () => {
    loader.reset();
    setPicked([]);
    setResolved(new Map());
    setFailedIds(new Set());
  };

  const close = () => {
    resetAll();
    onOpenChange(false);
  };

  const refreshAfterFailure = async (triedAdditions: readonly string[], triedRemovals: readonly string[]) => {
    loader.beginExternalRefresh();
    try {
      const walked = await walkFolderAccess(loadPage, folderId);
      loader.setGrants(walked.grants);
      loader.setNextCursor(walked.remainingCursor);
      if (walked.remainingCursor === null) loader.setTotalCount(walked.grants.length);
      else loader.stopAutoLoad();
      resolve(walked.grants.map(personOf));
      const removed = new Set(triedRemovals);
      setPicked(uniqueIds([...walked.grants.map((grant) => grant.userId).filter((id) => !removed.has(id)), ...triedAdditions]));
    } catch (error) {
      log.warn("Failed to refresh folder access after a partial failure", error);
    } finally {
      loader.endExternalRefresh();
    }
  };

  const save = async () => {
    if (!changed) {
      close();
      return;
    }
    setSaving(true);
    setFailedIds(new Set());
    try {
      const { failures } = await saveAccess({ folderId, additions, removals, grant, revoke });
      if (failures.length === 0) {
        toast.success(t(variant.updatedKey));
        close();
        return;
      }
      setFailedIds(new Set(failures.map((failure) => failure.userId)));
      if (variant.refreshAfterFailure) await refreshAfterFailure(additions, removals);
      const kind = failureText(failures);
      toast.error(kind === "server" ? t("folder.share.errorServer") : kind === "validation" ? t(variant.validationKey) : t("folder.share.errorGeneric"));
    } catch (error) {
      log.warn(variant.logs.save, error);
      toast.error(error instanceof ApiError && error.status === 422 ? t("folder.share.archivedError") : t("folder.share.errorGeneric"));
    } finally {
      setSaving(false);
    }
  };

  return (
    <FormDialog
      open={open}
      onOpenChange={(next) => (next ? onOpenChange(true) : close())}
      title={t(variant.titleKey)}
      description={folderTitle}
      submitLabel={t("folder.share.save")}
      loadingLabel={t("common.saving")}
      cancelLabel={t("folder.share.cancel")}
      loading={saving}
      submitDisabled={!changed || loader.loading}
      onSubmit={() => void save()}
      maxWidth={stage >= 2 ? "768px" : "512px"}
      contentAttributes={{ "data-unfold-stage": String(stage), className: "transition-[max-width] duration-300" }}
      sidePanelLayout={stage >= 2}
      sidePanel={
        <SelectedPeoplePanel
          people={people}
          onRemove={(userId) => setPicked((current) => current.filter((person) => person.userId !== userId))}
          failedIds={failedIds}
          noun={variant.noun}
          totalCount={panelCount}
          loadedCount={loader.grants.length}
          accessTotal={loader.totalCount || loader.grants.length}
          hasMore={loader.hasMore}
          autoLoad={loader.autoLoad}
          loadingMore={loader.loadingMore}
          onLoadMore={loader.loadMore}
          expanded={stage >= 2}
          contentVisible={stage >= 3}
          invite={invite}
          onStudentsAdded={(added) => {
            resolve(added);
            setPicked((current) => uniqueIds([...current.map((person) => person.userId), ...added.map((person) => person.userId)]));
          }}
        />
      }
    >
      {variant.explanationKey && <p className="text-sm text-muted-foreground">{t(variant.explanationKey)}</p>}
      <PeoplePicker picked={picked} onPickedChange={setPicked} existingGrants={loader.grants} failedIds={failedIds} onResolved={resolve} search={search} invite={invite} />
    </FormDialog>
  );
}

export function ShareFolderDialog(props: AccessDialogProps & { invite?: InviteFunction }) {
  return <AccessDialog {...props} variant={VIEWERS} />;
}

export function CollaboratorsDialog(props: AccessDialogProps) {
  return <AccessDialog {...props} variant={COLLABORATORS} />;
}
