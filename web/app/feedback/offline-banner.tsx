import { WifiOffIcon, XIcon } from "lucide-react";
import { useEffect, useState } from "react";
import { useTranslation } from "react-i18next";
import { Button } from "../ui/button.tsx";
import { cn } from "../ui/cn.ts";
import { useOnlineStatus } from "./use-online-status.ts";

export const RECONNECTED_NOTICE_MS = 3_000;

const pill =
  "pointer-events-auto flex max-w-[calc(100%-2rem)] items-center gap-2 rounded-full border px-4 py-2 text-sm font-medium shadow-md";

export function OfflineBanner() {
  const { t } = useTranslation();
  const online = useOnlineStatus();
  const [dismissed, setDismissed] = useState(false);
  const [reconnected, setReconnected] = useState(false);
  const [wasOffline, setWasOffline] = useState(false);

  useEffect(() => {
    if (!online) {
      // A new outage brings the notice back even if the last one was closed.
      setWasOffline(true);
      setDismissed(false);
      return;
    }
    if (!wasOffline) return;
    setReconnected(true);
    const timer = setTimeout(() => {
      setReconnected(false);
      setWasOffline(false);
    }, RECONNECTED_NOTICE_MS);
    return () => clearTimeout(timer);
  }, [online, wasOffline]);

  let notice = null;
  if (online && reconnected) {
    notice = (
      <div role="status" className={cn(pill, "border-status-success-border bg-card text-status-success-foreground")}>
        <span aria-hidden className="size-2 animate-pulse rounded-full bg-status-success" />
        {t("offline.reconnected")}
      </div>
    );
  } else if (!online && !dismissed) {
    notice = (
      <div role="status" className={cn(pill, "border-status-warning-border bg-card py-1 pr-1 text-status-warning-foreground")}>
        <WifiOffIcon aria-hidden className="size-4 shrink-0" />
        <span>{t("offline.message")}</span>
        <Button variant="ghost" size="icon-sm" className="size-8 rounded-full" aria-label={t("common.close")} onClick={() => setDismissed(true)}>
          <XIcon aria-hidden />
        </Button>
      </div>
    );
  }

  return (
    // Zero height, so the pills float over the top of the content without pushing it down.
    <div data-slot="offline-banner" className="pointer-events-none sticky top-3 z-40 flex h-0 items-start justify-center overflow-visible">
      {notice}
    </div>
  );
}
