// The window's own chrome in the desktop host: whether the interface draws window buttons, the
// maximised state (re-read once after a burst of resizes), the buttons and the guest drag strip.
import { MinusIcon, SquareIcon, CopyIcon, XIcon } from "lucide-react";
import { useEffect, useState } from "react";
import { useTranslation } from "react-i18next";
import { isDesktopNonMac, isDesktopShell } from "../desktop/shell-flags.ts";
import { cn } from "../ui/cn.ts";
import {
  closeWindow,
  isWindowDecorated,
  isWindowMaximized,
  minimizeWindow,
  onWindowResized,
  toggleMaximizeWindow,
} from "../bridges/window-controls.ts";

export const DRAG_REGION = { "data-vt-drag-region": "" } as const;
export const RESIZE_SETTLE_MS = 150;

export function useWindowChrome(): { showWindowControls: boolean; isMaximized: boolean } {
  const [showWindowControls, setShowWindowControls] = useState(isDesktopNonMac);
  const [isMaximized, setIsMaximized] = useState(false);

  useEffect(() => {
    let live = true;
    let timer: ReturnType<typeof setTimeout> | undefined;
    const readMaximized = () =>
      void isWindowMaximized().then((maximized) => {
        if (live) setIsMaximized(maximized);
      });

    void isWindowDecorated().then((decorated) => {
      if (live && decorated !== null) setShowWindowControls(!decorated);
    });
    readMaximized();
    const unsubscribe = onWindowResized(() => {
      clearTimeout(timer);
      timer = setTimeout(readMaximized, RESIZE_SETTLE_MS);
    });
    return () => {
      live = false;
      clearTimeout(timer);
      unsubscribe();
    };
  }, []);

  return { showWindowControls, isMaximized };
}

const controlButton =
  "flex h-full w-12 cursor-default items-center justify-center text-foreground/80 transition-colors hover:bg-foreground/10 focus-visible:outline-2 focus-visible:outline-ring";

export function WindowControlButtons({ isMaximized, className }: { isMaximized: boolean; className?: string }) {
  const { t } = useTranslation();
  const maximiseLabel = isMaximized ? t("titleBar.restore") : t("titleBar.maximize");
  return (
    <div data-slot="window-controls" className={cn("flex h-full items-stretch", className)}>
      <button type="button" data-slot="button" aria-label={t("titleBar.minimize")} title={t("titleBar.minimize")} className={controlButton} onClick={() => void minimizeWindow()}>
        <MinusIcon aria-hidden className="size-4" />
      </button>
      <button type="button" data-slot="button" aria-label={maximiseLabel} title={maximiseLabel} className={controlButton} onClick={() => void toggleMaximizeWindow()}>
        {isMaximized ? <CopyIcon aria-hidden className="size-3.5" /> : <SquareIcon aria-hidden className="size-3.5" />}
      </button>
      <button
        type="button"
        data-slot="button"
        aria-label={t("titleBar.close")}
        title={t("titleBar.close")}
        className={cn(controlButton, "hover:bg-destructive hover:text-white")}
        onClick={() => void closeWindow()}
      >
        <XIcon aria-hidden className="size-4" />
      </button>
    </div>
  );
}

/** Guest screens in the desktop host: an invisible strip to drag the window by, and its buttons. */
export function WindowChromeStrip() {
  if (!isDesktopShell) return null;
  return <GuestChrome />;
}

function GuestChrome() {
  const { showWindowControls, isMaximized } = useWindowChrome();
  return (
    <>
      <div aria-hidden data-slot="window-drag-strip" className="fixed inset-x-0 top-0 z-40 h-5" {...DRAG_REGION} />
      {showWindowControls && <WindowControlButtons isMaximized={isMaximized} className="fixed top-0 right-0 z-50 h-8" />}
    </>
  );
}
