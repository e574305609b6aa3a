// The side panel of an access dialog: everyone picked, with a remove button each, and the rest of
// a long access list loaded as its end comes into view or on "Load more".
import { XIcon } from "lucide-react";
import { useEffect, useRef, useState } from "react";
import { useTranslation } from "react-i18next";
import { Button, cn, Spinner, Table, TableBody, TableCell, TableHead, TableHeader, TableRow } from "../../app/ui/index.ts";
import type { StudentRecord } from "../folders/access-records.ts";
import { BulkInviteDialog } from "../bulk-invite/bulk-invite-dialog.tsx";
import type { InviteFunction } from "./access-functions.ts";
import { FailedBadge, fullNameOf } from "./people-picker.tsx";

export interface SelectedPeoplePanelProps {
  people: readonly StudentRecord[];
  onRemove: (userId: string) => void;
  failedIds: ReadonlySet<string>;
  noun: "user" | "collaborator";
  totalCount?: number;
  /** Grants loaded so far, for "Showing {{loaded}} of {{total}}". */
  loadedCount: number;
  accessTotal: number;
  hasMore: boolean;
  autoLoad: boolean;
  loadingMore: boolean;
  onLoadMore: () => void;
  expanded: boolean;
  contentVisible: boolean;
  /** With invitations: "Bulk upload", whose invited people are handed to onStudentsAdded. */
  invite?: InviteFunction | undefined;
  onStudentsAdded?: (people: StudentRecord[]) => void;
  /** "Showing X of Y" under the list (lists loaded from a folder's access). */
  loadedStatus?: boolean;
}

export function SelectedPeoplePanel({ people, onRemove, failedIds, noun, totalCount, loadedCount, accessTotal, hasMore, autoLoad, loadingMore, onLoadMore, expanded, contentVisible, invite, onStudentsAdded, loadedStatus = true }: SelectedPeoplePanelProps) {
  const { t } = useTranslation();
  const scroller = useRef<HTMLDivElement>(null);
  const marker = useRef<HTMLDivElement>(null);
  const askedByButton = useRef(false);
  const [bulkOpen, setBulkOpen] = useState(false);
  const count = totalCount ?? people.length;
  const title = noun === "user" ? t("folder.share.selectedPanelTitle", { count }) : t("folder.share.selectedPanelTitleCollaborators", { count });

  useEffect(() => {
    const target = marker.current;
    if (!target || !hasMore || !autoLoad || loadingMore) return;
    const observer = new IntersectionObserver((entries) => {
      if (entries.some((entry) => entry.isIntersecting)) onLoadMore();
    }, { root: scroller.current, threshold: 0.1 });
    observer.observe(target);
    return () => observer.disconnect();
  }, [hasMore, autoLoad, loadingMore, onLoadMore]);

  // The button leaves once everything is loaded; its focus goes to the table rather than the page.
  const buttonHadFocus = useRef(false);
  useEffect(() => {
    if (!loadingMore) askedByButton.current = false;
    if (!hasMore && buttonHadFocus.current) {
      buttonHadFocus.current = false;
      scroller.current?.focus();
    }
  }, [hasMore, loadingMore]);

  if (!expanded) return null;
  const status = loadingMore && askedByButton.current ? t("folder.share.loadingMore") : t("folder.share.loadedCount", { loaded: loadedCount, total: accessTotal });

  return (
    <section aria-label={title} className={cn("flex h-full flex-col gap-3 transition-opacity duration-300", contentVisible ? "opacity-100" : "opacity-0")}>
      <h3 className="font-heading text-sm font-semibold">{title}</h3>
      <div ref={scroller} tabIndex={-1} className="max-h-72 overflow-y-auto rounded-md border border-border outline-none focus-visible:outline-2 focus-visible:outline-ring">
        {people.length === 0 && !hasMore ? (
          <p className="px-3 py-6 text-center text-sm text-muted-foreground">{noun === "user" ? t("folder.share.selectedPanelEmpty") : t("folder.share.selectedPanelEmptyCollaborators")}</p>
        ) : (
          <Table className="table-fixed text-xs">
            <TableHeader>
              <TableRow>
                <TableHead className="w-[24%] whitespace-normal">{t("folder.share.inviteFirstName")}</TableHead>
                <TableHead className="w-[24%] whitespace-normal">{t("folder.share.inviteLastName")}</TableHead>
                <TableHead className="whitespace-normal">{t("folder.share.inviteEmail")}</TableHead>
                <TableHead className="w-9">
                  <span className="sr-only">{t("folder.share.removeColumn")}</span>
                </TableHead>
              </TableRow>
            </TableHeader>
            <TableBody>
              {people.map((person) => (
                <TableRow key={person.userId} className="group">
                  <TableCell className="truncate">{person.firstName}</TableCell>
                  <TableCell className="truncate">{person.lastName}</TableCell>
                  <TableCell className="text-muted-foreground">
                    <span className="flex min-w-0 items-center gap-1" title={person.email}>
                      <span className="truncate">{person.email}</span>
                      {failedIds.has(person.userId) && <FailedBadge />}
                    </span>
                  </TableCell>
                  <TableCell className="px-1">
                    <Button
                      type="button"
                      variant="ghost"
                      size="icon-sm"
                      className="size-7 opacity-0 focus-visible:opacity-100 group-hover:opacity-100"
                      aria-label={t("folder.share.removeFromSelection", { name: fullNameOf(person) })}
                      onClick={() => onRemove(person.userId)}
                    >
                      <XIcon aria-hidden />
                    </Button>
                  </TableCell>
                </TableRow>
              ))}
            </TableBody>
          </Table>
        )}
        {hasMore && <div ref={marker} aria-hidden className="h-2" />}
      </div>
      <div className="flex items-center justify-between gap-2 text-xs text-muted-foreground">
        {loadedStatus ? <span role="status">{status}</span> : <span />}
        {invite && onStudentsAdded && (
          <Button type="button" variant="outline" size="xs" onClick={() => setBulkOpen(true)}>
            {t("folder.share.bulkInviteButton")}
          </Button>
        )}
        {hasMore && (
          <Button
            type="button"
            variant="outline"
            size="xs"
            aria-busy={loadingMore || undefined}
            onFocus={() => (buttonHadFocus.current = true)}
            onBlur={() => (buttonHadFocus.current = false)}
            onClick={() => {
              askedByButton.current = true;
              onLoadMore();
            }}
          >
            {loadingMore && <Spinner className="size-3" />}
            {t("folder.share.loadMore")}
          </Button>
        )}
      </div>
      {invite && onStudentsAdded && <BulkInviteDialog open={bulkOpen} onOpenChange={setBulkOpen} invite={invite} onStudentsAdded={onStudentsAdded} />}
    </section>
  );
}
