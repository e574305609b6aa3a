// "/folder/$folderId": one folder's sessions with their uploads, and for those who may, recording
// into it, sharing it, its collaborators, and taking sessions out of it.
import { useNavigate, useParams } from "@tanstack/react-router";
import { MicIcon, RadioIcon, SettingsIcon, Share2Icon, UsersIcon, XCircleIcon } from "lucide-react";
import { useEffect, useMemo, useRef, useState } from "react";
import { useTranslation } from "react-i18next";
import { toast } from "sonner";
import { useAuthStore } from "../../app/auth/auth-store.ts";
import { createLogger } from "../../app/core/logger.ts";
import type { SessionSummary } from "../../app/records/session-summary.ts";
import { isInstructor } from "../../app/records/user.ts";
import { archiveSession, moveSessionToFolder, updateSession } from "../../app/sessions/sessions-api.ts";
import { Button, ConfirmDialog } from "../../app/ui/index.ts";
import { RenameDialog } from "../dialogs/rename-dialog.tsx";
import { isGrantSuccess } from "../folders/access-records.ts";
import { folderCapabilities, isLiveFolderSession } from "../folders/folder-records.ts";
import { useFolderStore } from "../folders/folder-store.ts";
import { shareFolder, unshareFolder } from "../folders/folders-api.ts";
import { useNotesStatuses } from "../sessions/orders-api.ts";
import { usePrefetchShownSessions } from "../sessions/prefetch.ts";
import { collaboratorAccess, CollaboratorsDialog, ShareFolderDialog, viewerAccess, type GrantFunction } from "../sharing/index.ts";
import {
  BulkActionToolbar,
  EmptyState,
  LibrarySection,
  ListPageHeader,
  PaginationFooter,
  selectAllState,
  SessionCard,
  SessionRow,
  tableColumnCount,
  UNSORTED,
  useSelection,
  type Column,
  type EmptyStateAction,
  type ListView,
  type SessionActions,
} from "../tables/index.ts";
import { pageCount, pageOf } from "./folder-columns.ts";
import { useFolderPageData } from "./folder-page-data.ts";

const log = createLogger("FolderDetailPage");

export const FOLDER_PAGE_SIZE = 5;

function columnsFor(shared: boolean): Column[] {
  return [
    { labelKey: "dashboard.name", key: "name", sortable: false },
    { labelKey: shared ? "dashboard.status" : "dashboard.notesStatus", key: "notesStatus", sortable: false },
    { labelKey: "dashboard.supplementaryFiles", key: "files", sortable: false },
    ...(shared ? [{ labelKey: "dashboard.sharedBy", key: "sharedBy", sortable: false }] : []),
    { labelKey: "dashboard.created", key: "created", sortable: false },
  ];
}

const titleMatches = (session: SessionSummary, text: string) => session.title.toLowerCase().includes(text);

export function FolderDetailPage() {
  const { folderId = "" } = useParams({ strict: false });
  // A new folder id starts the page afresh: no selection, search or dialogs carry over.
  return <FolderDetail key={folderId} folderId={folderId} />;
}

function FolderDetail({ folderId }: { folderId: string }) {
  const { t } = useTranslation();
  const navigate = useNavigate();
  const user = useAuthStore((state) => state.user);
  const instructor = isInstructor(user);
  const { detail, loading, failed, reload, updateSessions } = useFolderPageData(folderId);
  const { statuses } = useNotesStatuses();
  const [query, setQuery] = useState("");
  const [page, setPage] = useState(1);
  const [pageSize, setPageSize] = useState(FOLDER_PAGE_SIZE);
  const [view, setView] = useState<ListView>("list");
  const [busy, setBusy] = useState<string | null>(null);
  const [sharingOpen, setSharingOpen] = useState(false);
  const [collaboratorsOpen, setCollaboratorsOpen] = useState(false);
  const [unshareOpen, setUnshareOpen] = useState(false);
  const [unsharing, setUnsharing] = useState(false);
  const [renaming, setRenaming] = useState<SessionSummary | null>(null);
  const [renameOpen, setRenameOpen] = useState(false);
  const madeShared = useRef(false);
  const selection = useSelection();

  const { canRecord, canManage } = folderCapabilities(detail);
  const shared = detail?.remoteIsShared ?? false;
  const readOnly = !canRecord;
  const isOwner = canManage;

  const live = useMemo(() => (detail ? (shared ? detail.sessions.filter((session) => isLiveFolderSession(session)) : detail.sessions) : []), [detail, shared]);
  const filtered = useMemo(() => {
    const text = query.trim().toLowerCase();
    return text === "" ? live : live.filter((session) => titleMatches(session, text));
  }, [live, query]);
  const totalPages = pageCount(filtered.length, pageSize);
  const shownPage = Math.min(page, totalPages);
  const shown = pageOf(filtered, shownPage, pageSize);

  usePrefetchShownSessions(live);
  useEffect(() => selection.keepOnly(filtered.map((session) => session.localId)), [filtered, selection.keepOnly]);

  const dropSession = (session: SessionSummary) => updateSessions((sessions) => sessions.filter((item) => item.localId !== session.localId));

  const removeFromFolder = async (session: SessionSummary) => {
    try {
      await moveSessionToFolder(session.remoteId ?? session.localId, null);
    } catch (error) {
      log.warn("Failed to remove session from folder", error);
      toast.error(t("toast.sessionRemoveFailed"));
      return;
    }
    dropSession(session);
    toast.success(t("toast.sessionRemoved"));
  };

  const archive = async (session: SessionSummary) => {
    try {
      await archiveSession(session.remoteId ?? session.localId);
    } catch (error) {
      log.warn("Failed to archive session", error);
      toast.error(t("toast.sessionArchiveFailedShort"));
      return;
    }
    dropSession(session);
    toast.success(t("toast.sessionArchived"));
  };

  const runForSelected = async (label: string, action: (session: SessionSummary) => Promise<void>) => {
    const chosen = filtered.filter((session) => selection.has(session.localId));
    setBusy(label);
    try {
      await Promise.all(chosen.map(action));
    } finally {
      setBusy(null);
      selection.clear();
    }
  };

  const rename = (session: SessionSummary) => {
    setRenaming(session);
    setRenameOpen(true);
  };

  const renameTo = async (session: SessionSummary, title: string) => {
    await updateSession({ remoteSessionId: session.remoteId ?? session.localId, title });
    updateSessions((sessions) => sessions.map((item) => (item.localId === session.localId ? { ...item, title } : item)));
  };

  const actions: SessionActions = {
    onOpen: (session) => void navigate({ to: "/session/$sessionId", params: { sessionId: session.remoteId ?? session.localId } }),
    onRename: rename,
    ...(isOwner ? { onRemoveFromFolder: (session: SessionSummary) => void removeFromFolder(session), onArchive: (session: SessionSummary) => void archive(session) } : {}),
  };

  // A private folder becomes shared with its first successful grant, never before: a grant that
  // gave nobody access must not publish the folder.
  const grantAndShare: GrantFunction = async (id, grants) => {
    const answer = await viewerAccess.grant(id, grants);
    if (!shared && !madeShared.current && answer.results.some((row) => isGrantSuccess(row.result))) {
      try {
        await shareFolder(id);
      } catch (error) {
        log.warn("Failed to share folder", error);
        throw new Error("The folder could not be made shared");
      }
      madeShared.current = true;
    }
    return answer;
  };

  const closeSharing = (open: boolean) => {
    setSharingOpen(open);
    if (open || !madeShared.current) return;
    madeShared.current = false;
    reload().catch((error: unknown) => log.warn("Failed to refresh folder", error));
    useFolderStore.getState().refresh().catch((error: unknown) => log.warn("Failed to refresh folders", error));
  };

  const stopSharing = async () => {
    setUnsharing(true);
    try {
      await unshareFolder(folderId);
    } catch (error) {
      log.warn("Failed to unshare folder", error);
      toast.error(t("folder.share.errorGeneric"));
      return;
    } finally {
      setUnsharing(false);
    }
    setSharingOpen(false);
    setCollaboratorsOpen(false);
    setUnshareOpen(false);
    await reload();
    toast.success(t("folder.unshare.successToast"));
  };

  const toPodium = () => void navigate({ to: "/instructorpodium", search: { sharedfolder: folderId } });
  const toRecord = () => void navigate({ to: "/record", search: { folderId } });

  const actionBar = instructor && detail && !readOnly && (shared || canManage) && (
    <div className="flex flex-wrap items-center gap-2" role="group" aria-label={detail.title}>
      {shared && (
        <Button type="button" size="sm" aria-label={t("folder.podiumRecordAriaLabel")} onClick={toPodium}>
          <RadioIcon aria-hidden />
          {t("folder.podiumRecord")}
        </Button>
      )}
      {canRecord && (
        <Button type="button" size="sm" variant="outline" onClick={toRecord}>
          <MicIcon aria-hidden />
          {t("folder.recordLocally")}
        </Button>
      )}
      {!shared && canManage && (
        <Button type="button" size="sm" variant="outline" aria-label={t("folder.share.shareFolderAriaLabel")} onClick={() => setSharingOpen(true)}>
          <Share2Icon aria-hidden />
          {t("folder.share.shareFolderButton")}
        </Button>
      )}
      {shared && canRecord && (
        <Button type="button" size="sm" variant="outline" aria-label={t("folder.share.manageAriaLabel")} onClick={() => setSharingOpen(true)}>
          <SettingsIcon aria-hidden />
          {t("folder.share.manageButton")}
        </Button>
      )}
      {shared && canManage && (
        <>
          <Button type="button" size="sm" variant="outline" aria-label={t("folder.collaborators.manageAriaLabel")} onClick={() => setCollaboratorsOpen(true)}>
            <UsersIcon aria-hidden />
            {t("folder.collaborators.manageButton")}
          </Button>
          <Button type="button" size="sm" variant="outline" className="text-destructive" aria-label={t("folder.unshare.ariaLabel")} onClick={() => setUnshareOpen(true)}>
            <XCircleIcon aria-hidden />
            {t("folder.unshare.button")}
          </Button>
        </>
      )}
    </div>
  );

  const columns = columnsFor(shared);
  const variant = view === "list" ? "table" : "grid";
  const colSpan = tableColumnCount(columns);
  let empty: React.ReactNode = null;
  if (filtered.length === 0) {
    const trimmed = query.trim();
    let props: { title: string; description: string; actions?: EmptyStateAction[] };
    if (trimmed !== "") props = { title: t("common.noResults"), description: t("common.nothingMatched", { query: trimmed }), actions: [{ label: t("common.clearSearch"), onClick: () => setQuery("") }] };
    else if (readOnly) props = { title: t("folder.emptyTitle"), description: t("folder.emptyDescription") };
    else if (shared)
      props = {
        title: t("folder.emptyRecordTitle"),
        description: t("folder.emptyRecordSharedDescription"),
        actions: [{ label: t("folder.recordWithPodium"), onClick: toPodium }, ...(canRecord ? [{ label: t("folder.recordLocally"), onClick: toRecord }] : [])],
      };
    else props = { title: t("folder.emptyRecordTitle"), description: t("folder.emptyRecordDescription"), actions: canRecord ? [{ label: t("folder.startRecording"), onClick: toRecord }] : [] };
    empty = <EmptyState variant={variant} colSpan={colSpan} {...props} />;
  }

  const sharedBy = shared ? (detail?.sharedBy ?? user?.name?.fullName ?? null) : undefined;
  const item = (session: SessionSummary) => {
    const props = {
      key: session.localId,
      session,
      actions,
      readOnly,
      sharedBy,
      notesStatus: (session.remoteId && statuses.get(session.remoteId)) || "none",
      selection: readOnly ? undefined : { selected: selection.has(session.localId), onChange: (selected: boolean) => selection.set(session.localId, selected) },
    } as const;
    return view === "list" ? <SessionRow {...props} /> : <SessionCard {...props} />;
  };

  const title = detail?.title ?? t("common.loading");
  const sectionTitle = t("folder.sessionsIn", { title: detail?.title ?? "" });

  return (
    <div className="flex flex-col gap-6 p-4 sm:p-8">
      <ListPageHeader
        title={title}
        view={view}
        onViewChange={setView}
        search={query}
        onSearchChange={(text) => {
          setQuery(text);
          setPage(1);
        }}
        searchPlaceholder={t("folder.searchPlaceholder")}
        searchLabel={t("folder.searchAriaLabel")}
      />
      {actionBar}
      {failed && !detail ? (
        <div role="alert" className="flex flex-col items-center gap-3 rounded-lg border border-border bg-card px-4 py-10 text-center">
          <p className="font-semibold">{t("common.somethingWentWrong")}</p>
          <Button type="button" variant="outline" size="sm" disabled={loading} onClick={() => void reload()}>
            {t("common.tryAgain")}
          </Button>
        </div>
      ) : (
        <>
          {isOwner && (
            <BulkActionToolbar
              variant="folder"
              count={selection.ids.size}
              busy={busy !== null}
              busyLabel={busy ?? undefined}
              onClear={selection.clear}
              onRename={() => {
                const chosen = filtered.find((session) => selection.has(session.localId));
                if (chosen) rename(chosen);
              }}
              onRemoveFromFolder={() => void runForSelected(t("folder.removing", { count: selection.ids.size }), removeFromFolder)}
              onArchive={() => void runForSelected(t("dashboard.archiving", { count: selection.ids.size }), archive)}
            />
          )}
          <LibrarySection
            bare
            title={sectionTitle}
            columns={columns}
            view={view}
            onViewChange={setView}
            sort={UNSORTED}
            readOnly={readOnly}
            selectAll={{
              label: t("folder.selectAllSessions"),
              checked: selectAllState(filtered.filter((session) => selection.has(session.localId)).length, filtered.length),
              onChange: (checked) => (checked ? selection.replace(filtered.map((session) => session.localId)) : selection.clear()),
            }}
            loading={loading && !detail}
            loadingRows={pageSize}
            empty={empty}
            footer={
              filtered.length > 0 ? (
                <PaginationFooter
                  page={shownPage}
                  totalPages={totalPages}
                  totalCount={filtered.length}
                  pageSize={pageSize}
                  onPageChange={setPage}
                  onPageSizeChange={(size) => {
                    setPageSize(size);
                    setPage(1);
                  }}
                />
              ) : null
            }
          >
            {shown.map(item)}
          </LibrarySection>
        </>
      )}
      {detail && instructor && (
        <>
          <ShareFolderDialog open={sharingOpen} onOpenChange={closeSharing} folderId={folderId} folderTitle={detail.title} {...viewerAccess} grant={grantAndShare} />
          {canManage && <CollaboratorsDialog open={collaboratorsOpen} onOpenChange={setCollaboratorsOpen} folderId={folderId} folderTitle={detail.title} {...collaboratorAccess} />}
        </>
      )}
      {renaming && <RenameDialog open={renameOpen} onOpenChange={setRenameOpen} currentName={renaming.title} itemType="session" onConfirm={(title) => renameTo(renaming, title)} />}
      <ConfirmDialog
        open={unshareOpen}
        onOpenChange={setUnshareOpen}
        title={t("folder.unshare.title")}
        description={t("folder.unshare.warning")}
        confirmLabel={t("folder.unshare.confirm")}
        loadingLabel={t("folder.unshare.confirming")}
        cancelLabel={t("common.cancel")}
        confirmVariant="destructive"
        loading={unsharing}
        onConfirm={() => void stopSharing()}
      />
    </div>
  );
}
