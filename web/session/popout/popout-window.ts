// Pop-out windows by session and panel: open (or focus when already open), focus, close, notice
// a close request, and ask whether a window still exists. Failures are warnings; outside the
// desktop host every operation does nothing and answers its harmless default.
import { createLogger, type Logger } from "../../app/core/logger.ts";
import { getCurrentWindow, hasDesktopHost, WebviewWindow, type WebviewWindowOptions } from "../../app/desktop/index.ts";
import { MAIN_WINDOW_LABEL, POPOUT_LABEL_PREFIX, popoutLabel, type PopoutPanelId } from "./protocol.ts";
import type { Unsubscribe } from "./bus.ts";

export const POPOUT_SIZE = { width: 520, height: 720 } as const;
export const POPOUT_MIN_SIZE = { width: 360, height: 320 } as const;

/** A size at the zoom factor (clamped to 0.25..4); a factor that is no finite positive number leaves it. */
export function scaleForZoom(size: number, factor: number): number {
  if (!Number.isFinite(factor) || factor <= 0) return size;
  return Math.round(size * Math.min(4, Math.max(0.25, factor)));
}

export function popoutWindowOptions(sessionId: string, panelId: PopoutPanelId, title: string, zoomFactor: number): WebviewWindowOptions {
  return {
    url: `/popout/${encodeURIComponent(sessionId)}/${panelId}`,
    title,
    width: scaleForZoom(POPOUT_SIZE.width, zoomFactor),
    height: scaleForZoom(POPOUT_SIZE.height, zoomFactor),
    minWidth: scaleForZoom(POPOUT_MIN_SIZE.width, zoomFactor),
    minHeight: scaleForZoom(POPOUT_MIN_SIZE.height, zoomFactor),
    resizable: true,
    dragDropEnabled: false,
    zoomHotkeysEnabled: false,
  };
}

const messageOf = (error: unknown) => (error instanceof Error ? error.message : String(error));

export function createPopoutWindows(log: Logger = createLogger("PopoutWindow")) {
  const exists = async (label: string) => (await WebviewWindow.getByLabel(label)) !== null;

  return {
    async open(sessionId: string, panelId: PopoutPanelId, title: string, zoomFactor = 1): Promise<void> {
      if (!hasDesktopHost()) return;
      const label = popoutLabel(sessionId, panelId);
      let open = false;
      try {
        open = await exists(label);
      } catch {
        // Unknown: try to create; a window that exists makes that fail, which is handled below.
      }
      if (open) {
        try {
          await new WebviewWindow(label).setFocus();
        } catch (error) {
          log.warn(`Failed to focus existing pop-out ${label}`, error);
        }
        return;
      }
      try {
        await WebviewWindow.create(label, popoutWindowOptions(sessionId, panelId, title, zoomFactor));
      } catch (error) {
        // Two quick requests race: the loser's refusal means the window is there.
        if (await exists(label).catch(() => false)) return;
        log.warn(`Failed to create pop-out window ${label}`, error);
        throw new Error(`Failed to create pop-out window ${label}: ${messageOf(error)}`);
      }
    },

    async focus(sessionId: string, panelId: PopoutPanelId): Promise<void> {
      if (!hasDesktopHost()) return;
      const label = popoutLabel(sessionId, panelId);
      await new WebviewWindow(label).setFocus().catch((error: unknown) => log.warn(`Failed to focus pop-out ${label}`, error));
    },

    async close(sessionId: string, panelId: PopoutPanelId): Promise<void> {
      if (!hasDesktopHost()) return;
      const label = popoutLabel(sessionId, panelId);
      await new WebviewWindow(label).close().catch((error: unknown) => log.warn(`Failed to close pop-out ${label}`, error));
    },

    async closeAll(): Promise<void> {
      if (!hasDesktopHost()) return;
      try {
        const windows = (await WebviewWindow.getAll()).filter((window) => window.label.startsWith(POPOUT_LABEL_PREFIX));
        await Promise.all(windows.map((window) => window.close()));
      } catch (error) {
        log.warn("Failed to close pop-out windows", error);
      }
    },

    /** The host destroys the window once the handler has settled, even when it failed. */
    onCloseRequested(handler: () => void | Promise<void>): Unsubscribe {
      if (!hasDesktopHost()) return () => {};
      let stopped = false;
      let stop: (() => void) | null = null;
      const release = (fn: () => void) => {
        try {
          fn();
        } catch (error) {
          log.warn("Failed to unlisten close handler (window likely reloaded)", error);
        }
      };
      try {
        getCurrentWindow()
          .onCloseRequested(handler)
          .then(
            (fn) => (stopped ? release(fn) : (stop = fn)),
            (error: unknown) => log.warn("Failed to register current-window close handler", error),
          );
      } catch (error) {
        log.warn("Failed to register current-window close handler", error);
      }
      return () => {
        stopped = true;
        if (stop) release(stop);
      };
    },

    async isOpen(sessionId: string, panelId: PopoutPanelId): Promise<boolean> {
      if (!hasDesktopHost()) return false;
      const label = popoutLabel(sessionId, panelId);
      try {
        return await exists(label);
      } catch (error) {
        log.warn(`Failed to check whether pop-out ${label} is open`, error);
        return true;
      }
    },

    async isMainOpen(): Promise<boolean> {
      if (!hasDesktopHost()) return true;
      try {
        return await exists(MAIN_WINDOW_LABEL);
      } catch (error) {
        log.warn("Failed to check whether the main window is open", error);
        return true;
      }
    },

    async focusMain(): Promise<void> {
      if (!hasDesktopHost()) return;
      await new WebviewWindow(MAIN_WINDOW_LABEL).setFocus().catch((error: unknown) => log.warn("Failed to focus main window", error));
    },
  };
}

export type PopoutWindows = ReturnType<typeof createPopoutWindows>;
export const PopoutWindow: PopoutWindows = createPopoutWindows();
