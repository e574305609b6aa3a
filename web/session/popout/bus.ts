// The small event bus the main window and the pop-outs share. Pop-outs may not emit events
// themselves, so what they send to the main window goes through the host's relay, which stamps
// the real sender. Every failure is a warning; nothing throws, and in a plain browser every
// operation does nothing.
import type { ZodType } from "zod";
import { createLogger, type Logger } from "../../app/core/logger.ts";
import { call, currentWindowLabel, emit, emitTo, hasDesktopHost, listen, WebviewWindow, type UnlistenFn } from "../../app/desktop/index.ts";
import { describeIssues } from "./protocol.ts";

export type Unsubscribe = () => void;
/** Stops listening; `ready` settles once the listener is registered (or failed to be). */
export type Subscription = Unsubscribe & { ready: Promise<void> };
const nothing = (): Subscription => Object.assign(() => {}, { ready: Promise.resolve() });

export interface PopoutBus {
  broadcast(event: string, payload: unknown): Promise<void>;
  /** Through the host's relay; answers whether the host took it. */
  sendToMain(event: string, payload: unknown): Promise<boolean>;
  /** Answers whether the window was open and the event delivered to it. */
  sendToWindow(label: string, event: string, payload: unknown): Promise<boolean>;
  listen<T>(event: string, schema: ZodType<T>, handler: (payload: T) => void): Subscription;
  currentLabel(): string | null;
}

export function createPopoutBus(log: Logger = createLogger("PopoutBus")): PopoutBus {
  const currentLabel = (): string | null => {
    if (!hasDesktopHost()) return null;
    try {
      return currentWindowLabel();
    } catch (error) {
      log.warn("Failed to read current window label", error);
      return null;
    }
  };

  return {
    currentLabel,

    async broadcast(event, payload) {
      if (!hasDesktopHost()) return;
      try {
        await emit(event, payload);
      } catch (error) {
        log.warn(`Failed to broadcast ${event}`, error);
      }
    },

    async sendToMain(event, payload) {
      if (!hasDesktopHost()) return false;
      const outcome = await call("popout_emit", { event, payload });
      if (!outcome.ok) log.warn(`Failed to send ${event} to main via popout_emit`, outcome.error);
      return outcome.ok;
    },

    async sendToWindow(label, event, payload) {
      if (!hasDesktopHost()) return false;
      const own = currentLabel();
      const stamped = own !== null && payload !== null && typeof payload === "object" && !Array.isArray(payload) ? { ...payload, sourceLabel: own } : payload;
      try {
        // Emitting to a label that no window has succeeds and reaches no one: ask first.
        if (!(await WebviewWindow.getByLabel(label))) throw new Error(`no window ${label} is open`);
        await emitTo(label, event, stamped);
        return true;
      } catch (error) {
        log.warn(`Failed to emit ${event} to ${label}`, error);
        return false;
      }
    },

    listen(event, schema, handler) {
      if (!hasDesktopHost()) return nothing();
      let stopped = false;
      let stop: UnlistenFn | null = null;
      const release = (fn: UnlistenFn) => {
        try {
          fn();
        } catch (error) {
          log.warn(`Failed to unlisten ${event} (window likely reloaded)`, error);
        }
      };
      const ready = listen(event, (e) => {
        if (stopped) return;
        const checked = schema.safeParse(e.payload);
        if (!checked.success) {
          log.warn(`Dropped malformed ${event} payload: ${describeIssues(checked.error)}`);
          return;
        }
        handler(checked.data);
      }).then(
        (fn) => {
          // Unsubscribed while registering: let go of the listener as soon as it exists.
          if (stopped) release(fn);
          else stop = fn;
        },
        (error) => log.warn(`Failed to subscribe to ${event}`, error),
      );
      const unsubscribe = () => {
        if (stopped) return;
        stopped = true;
        if (stop) release(stop);
      };
      return Object.assign(unsubscribe, { ready });
    },
  };
}

/** The bus of this page. */
export const popoutBus: PopoutBus = createPopoutBus();
