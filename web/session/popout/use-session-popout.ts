// The session page's pop-out coordinator: made once per session, mounted while the page shows it.
import { useEffect, useMemo, useRef } from "react";
import { useTranslation } from "react-i18next";
import { useZoomStore } from "../../app/bridges/zoom-store.ts";
import { createPopoutCoordinator, type PopoutCoordinator } from "./coordinator.ts";
import { POPOUT_TITLE_KEYS } from "./titles.ts";

export function useSessionPopout(sessionId: string, title: string): PopoutCoordinator {
  const { t } = useTranslation();
  const current = useRef({ t, title });
  current.current = { t, title };
  const coordinator = useMemo(
    () =>
      createPopoutCoordinator(sessionId, {
        windowTitle: (panelId) => `${current.current.t(POPOUT_TITLE_KEYS[panelId])} — ${current.current.title}`,
        zoomFactor: () => useZoomStore.getState().zoomLevel / 100,
      }),
    [sessionId],
  );
  useEffect(() => coordinator.mount(), [coordinator]);
  return coordinator;
}
