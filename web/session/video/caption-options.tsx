// The caption options of the video tile's toolbar: whether the overlay shows, its size and its
// position; the current size and position are pressed.
import { CaptionsIcon, CaptionsOffIcon } from "lucide-react";
import { useTranslation } from "react-i18next";
import { Button, cn, Label, Popover, PopoverContent, PopoverTrigger, Switch } from "../../app/ui/index.ts";
import { CAPTION_FONT_SIZES, CAPTION_POSITIONS, type CaptionFontSize, type CaptionPosition } from "../layout/saved-layout.ts";

const SIZE_LABELS: Record<CaptionFontSize, [string, string]> = {
  small: ["S", "session.captionSizeSmallAriaLabel"],
  medium: ["M", "session.captionSizeMediumAriaLabel"],
  large: ["L", "session.captionSizeLargeAriaLabel"],
  xl: ["XL", "session.captionSizeXlAriaLabel"],
};
const POSITION_LABELS: Record<CaptionPosition, [string, string]> = {
  bottom: ["session.captionPositionBottom", "session.captionPositionBottomAriaLabel"],
  top: ["session.captionPositionTop", "session.captionPositionTopAriaLabel"],
};

export interface CaptionOptionsProps {
  shown: boolean;
  onShownChange(shown: boolean): void;
  fontSize: CaptionFontSize;
  onFontSizeChange(size: CaptionFontSize): void;
  position: CaptionPosition;
  onPositionChange(position: CaptionPosition): void;
}

const choice = (pressed: boolean) => cn("min-w-10", pressed && "bg-accent text-accent-foreground");

export function CaptionOptions(props: CaptionOptionsProps) {
  const { t } = useTranslation();
  const Icon = props.shown ? CaptionsIcon : CaptionsOffIcon;
  return (
    <Popover>
      <PopoverTrigger asChild>
        <Button variant="ghost" size="icon-xs" aria-label={t("session.captionOverlayOptions")}>
          <Icon aria-hidden />
        </Button>
      </PopoverTrigger>
      <PopoverContent align="end" className="flex w-64 flex-col gap-3 p-3 text-sm">
        <div className="flex flex-col gap-2">
          <p className="text-xs font-semibold text-muted-foreground">{t("session.displayOptions")}</p>
          <div className="flex items-center justify-between gap-2">
            <Label htmlFor="caption-overlay-switch">{t("session.showCaptionOverlay")}</Label>
            <Switch id="caption-overlay-switch" checked={props.shown} onCheckedChange={props.onShownChange} />
          </div>
        </div>
        <div role="group" aria-label={t("session.captionSize")} className="flex flex-col gap-2">
          <p className="text-xs font-semibold text-muted-foreground">{t("session.captionSize")}</p>
          <div className="flex gap-1">
            {CAPTION_FONT_SIZES.map((size) => (
              <Button key={size} size="sm" variant="outline" aria-pressed={props.fontSize === size} aria-label={t(SIZE_LABELS[size][1])} className={choice(props.fontSize === size)} onClick={() => props.onFontSizeChange(size)}>
                {SIZE_LABELS[size][0]}
              </Button>
            ))}
          </div>
        </div>
        <div role="group" aria-label={t("session.captionPosition")} className="flex flex-col gap-2">
          <p className="text-xs font-semibold text-muted-foreground">{t("session.captionPosition")}</p>
          <div className="flex gap-1">
            {CAPTION_POSITIONS.map((position) => (
              <Button key={position} size="sm" variant="outline" aria-pressed={props.position === position} aria-label={t(POSITION_LABELS[position][1])} className={choice(props.position === position)} onClick={() => props.onPositionChange(position)}>
                {t(POSITION_LABELS[position][0])}
              </Button>
            ))}
          </div>
        </div>
      </PopoverContent>
    </Popover>
  );
}
