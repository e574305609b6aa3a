// Where deep links come from in the desktop host: the link the deep-link plugin holds as current
// (the one that started the app, or the last one that reached it) and its event for later ones.
import { createLogger } from "../core/logger.ts";
import { call, hasDesktopHost, HOST_EVENTS, listenToHost } from "../desktop/index.ts";
import { parseDeepLink, redactDeepLink, type DeepLink } from "./parse-deep-link.ts";

const log = createLogger("DeepLinks");

export interface ReceivedDeepLink {
  url: string;
  link: DeepLink;
}

export async function getInitialDeepLink(): Promise<ReceivedDeepLink | null> {
  if (!hasDesktopHost()) return null;
  const outcome = await call("plugin:deep-link|get_current");
  if (!outcome.ok) {
    log.warn("Failed to read initial deep link", outcome.error);
    return null;
  }
  const url = outcome.value?.find((item): item is string => typeof item === "string");
  if (url === undefined) return null;
  const link = parseDeepLink(url);
  log.info(`Cold start via deep link: ${redactDeepLink(url)} -> ${link.type}`);
  return { url, link };
}

/** Hands every later link to `handler`, in the order of each event's list; answers the stop. */
export function subscribeToDeepLinks(handler: (received: ReceivedDeepLink) => void): () => void {
  try {
    const stop = listenToHost(HOST_EVENTS.deepLinks, ({ payload }) => {
      const urls = Array.isArray(payload) ? payload.filter((item): item is string => typeof item === "string") : [];
      for (const url of urls) {
        const link = parseDeepLink(url);
        log.info(`Received deep link: ${redactDeepLink(url)} -> ${link.type}`);
        handler({ url, link });
      }
    });
    return stop ?? (() => {});
  } catch (error) {
    log.warn("Failed to subscribe to deep link events", error);
    return () => {};
  }
}
