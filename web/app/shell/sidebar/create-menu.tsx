// The Create button and its menu: audio recording, screen recording (desktop only), upload, new
// folder.
import { FolderPlusIcon, MicIcon, MonitorIcon, PlusIcon, UploadIcon } from "lucide-react";
import { useState } from "react";
import { useTranslation } from "react-i18next";
import { Button } from "../../ui/button.tsx";
import { cn } from "../../ui/cn.ts";
import { DropdownMenu, DropdownMenuContent, DropdownMenuItem, DropdownMenuLabel, DropdownMenuTrigger } from "../../ui/dropdown-menu.tsx";
import { WithTooltip } from "./item.tsx";

export interface CreateMenuProps {
  expanded: boolean;
  /** The full-screen menu of a narrow window opens the menu below the button, not beside it. */
  mobileOpen: boolean;
  onRecord(): void;
  onUpload(): void;
  onNewFolder(): void;
  onScreenRecord?: () => void;
}

export function CreateMenu({ expanded, mobileOpen, onRecord, onUpload, onNewFolder, onScreenRecord }: CreateMenuProps) {
  const { t } = useTranslation();
  const [open, setOpen] = useState(false);
  const entries = [
    { labelKey: "nav.audioRecording", subKey: "nav.audioRecordingSub", icon: MicIcon, action: onRecord },
    ...(onScreenRecord ? [{ labelKey: "nav.screenRecording", subKey: "nav.screenRecordingSub", icon: MonitorIcon, action: onScreenRecord }] : []),
    { labelKey: "nav.uploadFiles", subKey: "nav.uploadFilesSub", icon: UploadIcon, action: onUpload },
    { labelKey: "nav.newFolder", subKey: "nav.newFolderSub", icon: FolderPlusIcon, action: onNewFolder },
  ];
  return (
    <DropdownMenu open={open} onOpenChange={setOpen}>
      <WithTooltip label={t("nav.createNew")} show={!open}>
        <DropdownMenuTrigger asChild>
          <Button aria-label={t("nav.createNew")} className={cn("h-11 rounded-full", expanded ? "w-fit px-5" : "size-11 self-center px-0")}>
            <PlusIcon aria-hidden className="size-4" />
            {expanded && <span>{t("common.create")}</span>}
          </Button>
        </DropdownMenuTrigger>
      </WithTooltip>
      <DropdownMenuContent side={mobileOpen ? "bottom" : "right"} align="start" sideOffset={8} className="w-66">
        <DropdownMenuLabel>{t("common.create")}</DropdownMenuLabel>
        {entries.map(({ labelKey, subKey, icon: Icon, action }) => (
          <DropdownMenuItem key={labelKey} onSelect={action} className="items-start gap-3 py-2">
            <Icon aria-hidden className="mt-0.5 size-4" />
            <span className="flex flex-col">
              <span className="font-medium">{t(labelKey)}</span>
              <span className="text-xs text-muted-foreground">{t(subKey)}</span>
            </span>
          </DropdownMenuItem>
        ))}
      </DropdownMenuContent>
    </DropdownMenu>
  );
}
