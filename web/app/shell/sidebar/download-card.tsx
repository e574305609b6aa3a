// The card that offers the desktop application to a browser user, with its dismiss button.
import { XIcon } from "lucide-react";
import { useTranslation } from "react-i18next";
import { Button } from "../../ui/button.tsx";
import { WithTooltip } from "./item.tsx";

export function DownloadCard({ href, onDismiss }: { href: string; onDismiss(): void }) {
  const { t } = useTranslation();
  return (
    <section aria-label={t("download.button")} className="relative rounded-xl bg-secondary p-4 text-secondary-foreground">
      <WithTooltip label={t("common.close")}>
        <Button variant="ghost" size="icon-xs" className="absolute top-1 right-1 size-7" aria-label={t("download.dismiss")} onClick={onDismiss}>
          <XIcon aria-hidden className="size-3.5" />
        </Button>
      </WithTooltip>
      <p className="font-heading text-lg">{t("download.title")}</p>
      <p className="mb-3 text-sm">{t("download.subtitle")}</p>
      <Button asChild size="sm">
        <a href={href}>{t("download.button")}</a>
      </Button>
    </section>
  );
}
