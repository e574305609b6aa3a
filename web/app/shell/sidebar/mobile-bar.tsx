// The bar along the top of a narrow window: the menu toggle and the brand; with the menu open, a
// backdrop that closes it.
import { MenuIcon, XIcon } from "lucide-react";
import { useTranslation } from "react-i18next";
import { isDesktopShell } from "../../desktop/shell-flags.ts";
import { Button } from "../../ui/button.tsx";
import { cn } from "../../ui/cn.ts";
import { ProductLogo } from "../../ui/marks.tsx";

const belowTitleBar = isDesktopShell ? "top-12" : "top-0";

export function MobileBar({ open, onOpenChange }: { open: boolean; onOpenChange(open: boolean): void }) {
  const { t } = useTranslation();
  return (
    <>
      {/* In the desktop host the bar starts below the title bar (3rem), which stays usable at every width. */}
      <div className={cn("fixed inset-x-0 z-40 flex h-8 items-center gap-2 border-b border-border bg-card px-2 xs:h-11 sm:h-14 md:hidden", belowTitleBar)}>
        <Button variant="ghost" size="icon-sm" className="size-8" aria-label={t("nav.toggleNavigation")} onClick={() => onOpenChange(!open)}>
          {open ? <XIcon aria-hidden className="size-4" /> : <MenuIcon aria-hidden className="size-4" />}
        </Button>
        <ProductLogo className="size-6 text-primary" />
        <span className="font-heading text-lg">{t("nav.brandName")}</span>
      </div>
      {open && <div aria-hidden className={cn("fixed inset-x-0 bottom-0 z-30 bg-black/40 md:hidden", belowTitleBar)} onClick={() => onOpenChange(false)} />}
    </>
  );
}
