// The header controls both caption pages share: downloads, the chat button with its unread
// badge, the guest link, the display settings and the full-window presentation view.
import { CheckIcon, DownloadIcon, LinkIcon, MessageSquareIcon, MonitorIcon, SettingsIcon, XIcon } from "lucide-react";
import { useEffect, useRef, useState } from "react";
import { useTranslation } from "react-i18next";
import type * as Y from "yjs";
import {
  Button,
  cn,
  DropdownMenu,
  DropdownMenuContent,
  DropdownMenuItem,
  DropdownMenuTrigger,
  Popover,
  PopoverContent,
  PopoverTrigger,
  Switch,
  Tooltip,
  TooltipContent,
  TooltipTrigger,
} from "../../app/ui/index.ts";
import { useCaptionExports, useExportRunner } from "../../session/export/index.ts";
import { CaptionEditor, type PartialLineSource } from "../document/index.ts";
import { CAPTION_COLOURS, CAPTION_FONTS, CAPTION_SIZES, PRESENTATION_SIZE, unreadBadge, type CaptionDisplay, type CaptionSize } from "./caption-tables.ts";

export const COPIED_MS = 2_000;

export function Hint({ label, children }: { label: string; children: React.ReactElement }) {
  return (
    <Tooltip>
      <TooltipTrigger asChild>{children}</TooltipTrigger>
      <TooltipContent>{label}</TooltipContent>
    </Tooltip>
  );
}

export function DownloadMenu({ getHtml, sessionId, label }: { getHtml: () => string | null | undefined; sessionId: string; label: string }) {
  const { t } = useTranslation();
  const exports = useCaptionExports(getHtml, sessionId);
  const runner = useExportRunner();
  return (
    <DropdownMenu>
      <DropdownMenuTrigger asChild>
        <Button type="button" variant="ghost" size="icon" aria-label={label}>
          <DownloadIcon />
        </Button>
      </DropdownMenuTrigger>
      <DropdownMenuContent align="end">
        <DropdownMenuItem onSelect={() => void runner.run("pdf", "captions as PDF", exports.exportPdf)}>{t("captioner.review.downloadPdf")}</DropdownMenuItem>
        <DropdownMenuItem onSelect={() => void runner.run("docx", "captions as Word", exports.exportDocx)}>{t("captioner.review.downloadWord")}</DropdownMenuItem>
      </DropdownMenuContent>
    </DropdownMenu>
  );
}

export function ChatButton({ open, unread, label, onToggle }: { open: boolean; unread: number; label: string; onToggle: () => void }) {
  const badge = unreadBadge(unread);
  return (
    <Hint label={label}>
      <Button type="button" variant={open ? "secondary" : "ghost"} size="icon" aria-label={label} aria-pressed={open} onClick={onToggle} className="relative">
        <MessageSquareIcon />
        {badge && (
          <span data-testid="chat-unread" className="absolute -top-1 -right-1 rounded-full bg-destructive px-1.5 text-[0.65rem] leading-4 text-white">
            {badge}
          </span>
        )}
      </Button>
    </Hint>
  );
}

/** Copies `link` and shows a tick and "Copied!" for 2 s. */
export function CopyLinkButton({ link, compact = false }: { link: string; compact?: boolean }) {
  const { t } = useTranslation();
  const [copied, setCopied] = useState(false);
  const timer = useRef<ReturnType<typeof setTimeout> | null>(null);
  useEffect(() => () => void (timer.current && clearTimeout(timer.current)), []);
  const copy = async (event: React.MouseEvent) => {
    event.stopPropagation();
    try {
      await navigator.clipboard.writeText(link);
    } catch {
      return;
    }
    setCopied(true);
    if (timer.current) clearTimeout(timer.current);
    timer.current = setTimeout(() => setCopied(false), COPIED_MS);
  };
  const label = copied ? t("captioner.copied") : t("captioner.copyGuestLink");
  return (
    <Hint label={copied ? t("captioner.copied") : t("captioner.copyLinkTooltip")}>
      <Button type="button" variant="ghost" size={compact ? "icon" : "sm"} aria-label={t("captioner.copyGuestLink")} onClick={(event) => void copy(event)}>
        {copied ? <CheckIcon /> : <LinkIcon />}
        {!compact && <span className="max-sm:sr-only">{label}</span>}
        {compact && copied && <span className="sr-only" role="status">{t("captioner.copied")}</span>}
      </Button>
    </Hint>
  );
}

export interface SettingsProps {
  display: CaptionDisplay;
  onChange: (display: CaptionDisplay) => void;
  onPresent: () => void;
  /** The guest's extra choices: font, bold and colour. */
  full?: boolean;
}

export function CaptionSettings({ display, onChange, onPresent, full = false }: SettingsProps) {
  const { t } = useTranslation();
  const set = (fields: Partial<CaptionDisplay>) => onChange({ ...display, ...fields });
  return (
    <Popover>
      <Hint label={t("captioner.settings")}>
        <PopoverTrigger asChild>
          <Button type="button" variant="ghost" size="icon" aria-label={t("captioner.settings")}>
            <SettingsIcon />
          </Button>
        </PopoverTrigger>
      </Hint>
      <PopoverContent align="end" className="flex w-72 flex-col gap-4">
        <fieldset className="flex flex-col gap-2">
          <legend className="mb-1 text-sm font-medium">{full ? t("guestCaption.textSize") : t("captioner.fontSizeAriaLabel")}</legend>
          <div className="flex gap-1" role="group" aria-label={t("captioner.fontSizeAriaLabel")}>
            {CAPTION_SIZES.map((size) => (
              <Button key={size.id} type="button" size="sm" variant={display.size === size.id ? "default" : "outline"} aria-pressed={display.size === size.id} onClick={() => set({ size: size.id as CaptionSize })}>
                {t(size.labelKey)}
              </Button>
            ))}
          </div>
        </fieldset>
        <label className="flex items-center justify-between gap-2 text-sm">
          {t("captioner.autoScroll")}
          <Switch checked={display.autoScroll} onCheckedChange={(checked) => set({ autoScroll: checked })} aria-label={t("captioner.autoScroll")} />
        </label>
        {full && (
          <>
            <fieldset className="flex flex-col gap-1">
              <legend className="mb-1 text-sm font-medium">{t("guestCaption.font")}</legend>
              {CAPTION_FONTS.map((font) => (
                <label key={font.id} className="flex items-center gap-2 text-sm" style={font.css ? { fontFamily: font.css } : undefined}>
                  <input type="radio" name="caption-font" checked={display.font === font.id} onChange={() => set({ font: font.id })} />
                  {font.label}
                </label>
              ))}
            </fieldset>
            <label className="flex items-center justify-between gap-2 text-sm">
              {t("guestCaption.boldText")}
              <Switch checked={display.bold} onCheckedChange={(checked) => set({ bold: checked })} aria-label={t("guestCaption.boldText")} />
            </label>
            <fieldset>
              <legend className="mb-1 text-sm font-medium">{t("guestCaption.textColour")}</legend>
              <div className="flex gap-2">
                {CAPTION_COLOURS.map((colour) => (
                  <button
                    key={colour.id}
                    type="button"
                    aria-label={colour.label}
                    aria-pressed={display.colour === colour.id}
                    className={cn("size-7 rounded-full border border-border", display.colour === colour.id && "ring-2 ring-ring ring-offset-2 ring-offset-background")}
                    style={{ background: colour.css ?? "var(--foreground)" }}
                    onClick={() => set({ colour: colour.id })}
                  />
                ))}
              </div>
            </fieldset>
          </>
        )}
        <Button type="button" variant="outline" onClick={onPresent}>
          <MonitorIcon />
          {t("captioner.enterPresentationMode")}
        </Button>
      </PopoverContent>
    </Popover>
  );
}

/** The captions alone over the whole window; Escape leaves unless the tour runs. */
export function PresentationView({ doc, title, partialSource, style, onExit, exitLabel, exitTooltip, tourRunning = false }: {
  doc: Y.Doc;
  title: string;
  partialSource?: PartialLineSource;
  style?: React.CSSProperties;
  onExit: () => void;
  exitLabel: string;
  exitTooltip: string;
  tourRunning?: boolean;
}) {
  const { t } = useTranslation();
  const exit = useRef<HTMLButtonElement | null>(null);
  useEffect(() => {
    exit.current?.focus();
    const onKey = (event: KeyboardEvent) => {
      if (event.key === "Escape" && !tourRunning) {
        event.preventDefault();
        onExit();
      }
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [onExit, tourRunning]);
  return (
    <div role="dialog" aria-modal="true" aria-label={t("captioner.presentationModeLabel")} className="fixed inset-0 z-50 flex flex-col bg-background">
      <div className="flex items-center gap-2 border-b border-border p-3">
        <h2 className="min-w-0 flex-1 truncate font-heading text-lg font-semibold">{title}</h2>
        <Hint label={exitTooltip}>
          <Button ref={exit} type="button" variant="outline" onClick={onExit} aria-label={t("captioner.exitPresentationModeAriaLabel")}>
            <XIcon />
            {exitLabel}
          </Button>
        </Hint>
      </div>
      <div className="min-h-0 flex-1 overflow-hidden" style={style}>
        <CaptionEditor doc={doc} editable={false} partialSource={partialSource} fontSize={PRESENTATION_SIZE} />
      </div>
    </div>
  );
}
