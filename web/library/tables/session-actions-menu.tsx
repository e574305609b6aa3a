// The "More options" menu of a session row or card. Entries whose action the list does not
// offer are left out. It is mounted once its row wakes (waking-menu.tsx).
import { MoreHorizontalIcon } from "lucide-react";
import { Fragment, useMemo } from "react";
import { isDesktopShell } from "../../app/desktop/shell-flags.ts";
import type { SessionSummary } from "../../app/records/session-summary.ts";
import {
  Button,
  DropdownMenu,
  DropdownMenuContent,
  DropdownMenuItem,
  DropdownMenuLabel,
  DropdownMenuSeparator,
  DropdownMenuTrigger,
  Tooltip,
  TooltipContent,
  TooltipTrigger,
} from "../../app/ui/index.ts";
import type { useTexts } from "../../i18n/use-texts.ts";
import { useRowTexts } from "./row-texts.ts";
import { copyWithToast, sessionDesktopLink } from "./clipboard.ts";
import { mainMediaUpload } from "./media.ts";
import { WakingMenu, type WokenMenu } from "./waking-menu.tsx";

export interface SessionActions {
  onOpen: (session: SessionSummary) => void;
  onRename?: (session: SessionSummary) => void;
  onRequestProNotes?: (session: SessionSummary) => void;
  onAddSupplementary?: (session: SessionSummary) => void;
  onMove?: (session: SessionSummary) => void;
  onRemoveFromFolder?: (session: SessionSummary) => void;
  onArchive?: (session: SessionSummary) => void;
}

export const sessionIdOf = (session: SessionSummary): string => session.remoteId ?? session.localId;

interface Entry {
  label: string;
  run: () => void;
}

type Texts = ReturnType<typeof useTexts>;

function entryGroups(t: Texts, session: SessionSummary, actions: SessionActions, readOnly: boolean, desktopShell: boolean): Entry[][] {
  const act = (handler: ((session: SessionSummary) => void) | undefined, label: string): Entry[] => (handler ? [{ label, run: () => handler(session) }] : []);
  const groups: Entry[][] = [[{ label: t("common.open"), run: () => actions.onOpen(session) }, ...(readOnly ? [] : act(actions.onRename, t("common.rename")))]];
  if (!readOnly) {
    groups.push([
      ...(mainMediaUpload(session.uploads) ? act(actions.onRequestProNotes, t("dashboard.requestProNotes")) : []),
      ...act(actions.onAddSupplementary, t("dashboard.addSupplementary")),
    ]);
    groups.push([...act(actions.onMove, t("common.move")), ...act(actions.onRemoveFromFolder, t("dashboard.removeFromFolder")), ...act(actions.onArchive, t("common.archive"))]);
  }
  const id = sessionIdOf(session);
  groups.push([
    { label: t("dashboard.copySessionId"), run: () => void copyWithToast(id, t("toast.sessionIdCopied")) },
    ...(desktopShell ? [] : [{ label: t("dashboard.copyDesktopLink"), run: () => void copyWithToast(sessionDesktopLink(id), t("dashboard.desktopLinkCopied")) }]),
  ]);
  return groups.filter((group) => group.length > 0);
}

export function SessionActionsMenu({
  session,
  actions,
  readOnly = false,
  desktopShell = isDesktopShell,
  awake = false,
}: {
  session: SessionSummary;
  actions: SessionActions;
  readOnly?: boolean;
  desktopShell?: boolean;
  /** The row has woken (see waking-menu.tsx). */
  awake?: boolean;
}) {
  const t = useRowTexts();
  const name = t("dashboard.moreOptions", { title: session.title });
  return (
    <WakingMenu item={session.localId} name={name} awake={awake}>
      {(woken) => <AwakeMenu session={session} actions={actions} readOnly={readOnly} desktopShell={desktopShell} name={name} t={t} woken={woken} />}
    </WakingMenu>
  );
}

function AwakeMenu({
  session,
  actions,
  readOnly,
  desktopShell,
  name,
  t,
  woken,
}: {
  session: SessionSummary;
  actions: SessionActions;
  readOnly: boolean;
  desktopShell: boolean;
  name: string;
  t: Texts;
  woken: WokenMenu;
}) {
  const shown = useMemo(() => entryGroups(t, session, actions, readOnly, desktopShell), [t, session, actions, readOnly, desktopShell]);
  return (
    <DropdownMenu defaultOpen={woken.defaultOpen}>
      <Tooltip>
        <TooltipTrigger asChild>
          <DropdownMenuTrigger asChild>
            <Button {...woken.trigger} type="button" variant="ghost" size="icon-sm" className="size-8" aria-label={name}>
              <MoreHorizontalIcon aria-hidden />
            </Button>
          </DropdownMenuTrigger>
        </TooltipTrigger>
        <TooltipContent>{t("common.moreOptions")}</TooltipContent>
      </Tooltip>
      <DropdownMenuContent align="end" onClick={(event) => event.stopPropagation()}>
        <DropdownMenuLabel className="max-w-60 truncate">{session.title}</DropdownMenuLabel>
        {shown.map((group, index) => (
          <Fragment key={index}>
            {index > 0 && <DropdownMenuSeparator />}
            {group.map((entry) => (
              <DropdownMenuItem key={entry.label} onSelect={entry.run}>
                {entry.label}
              </DropdownMenuItem>
            ))}
          </Fragment>
        ))}
      </DropdownMenuContent>
    </DropdownMenu>
  );
}
