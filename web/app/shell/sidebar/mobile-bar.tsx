// The bar along the top of a narrow window: the menu toggle and the brand; with the menu open, a
// backdrop that closes it.
import { MenuIcon, XIcon } from "lucide-react";
import { useTranslation } from "react-i18next";
import { Button } from "../../ui/button.tsx";
import { ProductLogo } from "../../ui/marks.tsx";

export function MobileBar({ open, onOpenChange }: { open: boolean; onOpenChange(open: boolean): void }) {
  const { t } = useTranslation();
  return (
    <>
      <div className="fixed inset-x-0 top-0 z-40 flex h-8 items-center gap-2 border-b border-border bg-card px-2 xs:h-11 sm:h-14 md:hidden">
        <Button variant="ghost" size="icon-sm" className="size-8" aria-label={t("nav.toggleNavigation")} onClick={() => onOpenChange(!open)}>
          {open ? <XIcon aria-hidden className="size-4" /> : <MenuIcon aria-hidden className="size-4" />}
        </Button>
        <ProductLogo className="size-6 text-primary" />
        <span className="font-heading text-lg">{t("nav.brandName")}</span>
      </div>
      {open && <div aria-hidden className="fixed inset-0 z-30 bg-black/40 md:hidden" onClick={() => onOpenChange(false)} />}
    </>
  );
}
