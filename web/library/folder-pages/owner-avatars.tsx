// The owners of a folder as a row of initials: up to five circles and a "+" for the rest.
import { useTranslation } from "react-i18next";
import { initialsOf, Tooltip, TooltipContent, TooltipTrigger } from "../../app/ui/index.ts";
import type { FolderSummary } from "../folders/folder-records.ts";

export const SHOWN_OWNERS = 5;

/**
 * The folder's authors; without any, its sharer; in a row, without a sharer either, the current
 * user. A card names owners only when the folder has a sharer.
 */
export function ownerNames(folder: Pick<FolderSummary, "authors" | "sharedBy">, currentUserName: string | null | undefined, place: "row" | "card"): string[] {
  if (place === "card" && !folder.sharedBy) return [];
  if (folder.authors.length > 0) return folder.authors;
  if (folder.sharedBy) return [folder.sharedBy];
  return place === "row" && currentUserName ? [currentUserName] : [];
}

const CIRCLE = "inline-flex size-7 items-center justify-center rounded-full border-2 border-card bg-secondary text-[0.65rem] font-semibold text-secondary-foreground";

export function OwnerAvatars({ names }: { names: readonly string[] }) {
  const { t } = useTranslation();
  if (names.length === 0) return null;
  const shown = names.slice(0, SHOWN_OWNERS);
  const rest = names.slice(SHOWN_OWNERS);
  return (
    <div role="group" aria-label={names.join(", ")} className="flex items-center -space-x-1">
      {shown.map((name, index) => (
        <Tooltip key={`${name}-${index}`}>
          <TooltipTrigger asChild>
            <span role="img" aria-label={name} className={CIRCLE}>
              {initialsOf(name)}
            </span>
          </TooltipTrigger>
          <TooltipContent>{name}</TooltipContent>
        </Tooltip>
      ))}
      {rest.length > 0 && (
        <Tooltip>
          <TooltipTrigger asChild>
            <span role="img" aria-label={rest.join(", ")} className={CIRCLE}>
              +
            </span>
          </TooltipTrigger>
          <TooltipContent>{t("folder.moreOwners")}</TooltipContent>
        </Tooltip>
      )}
    </div>
  );
}
