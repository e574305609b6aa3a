// The session facts in the caption document's "sessionMeta" map: the partial line, the
// captioner's heartbeat and the end mark. Only the captioner writes them, but any peer can, so
// what is read is informational: a value that is not text reads as absent.
import { useEffect, useState, useSyncExternalStore } from "react";
import type * as Y from "yjs";
import type { PartialLineSource } from "./caption-editor.tsx";

export const SESSION_META = "sessionMeta";
export const HEARTBEAT_INTERVAL_MS = 5_000;
/** A heartbeat counts this long. */
export const PRESENCE_WINDOW_MS = 12_000;
export const PRESENCE_RECHECK_MS = 6_000;

export const sessionMeta = (doc: Y.Doc): Y.Map<unknown> => doc.getMap(SESSION_META);

export function readMetaText(doc: Y.Doc, key: string): string | undefined {
  const value = sessionMeta(doc).get(key);
  return typeof value === "string" ? value : undefined;
}

export const setPartialLine = (doc: Y.Doc, text: string) => sessionMeta(doc).set("partial", text);
export const markSessionEnded = (doc: Y.Doc) => sessionMeta(doc).set("sessionEnded", "true");
export const isSessionEnded = (doc: Y.Doc) => readMetaText(doc, "sessionEnded") === "true";

const partialSources = new WeakMap<Y.Doc, PartialLineSource>();

/** The partial line of "sessionMeta" for the caption editor, one per document. */
export function partialLineSource(doc: Y.Doc): PartialLineSource {
  let source = partialSources.get(doc);
  if (!source) {
    const map = sessionMeta(doc);
    source = {
      subscribe: (onChange) => {
        map.observe(onChange);
        return () => map.unobserve(onChange);
      },
      get: () => readMetaText(doc, "partial") ?? "",
    };
    partialSources.set(doc, source);
  }
  return source;
}

/** A text value of "sessionMeta", kept current. */
export function useSessionMetaText(doc: Y.Doc, key: string): string | undefined {
  return useSyncExternalStore(
    (onChange) => {
      const map = sessionMeta(doc);
      map.observe(onChange);
      return () => map.unobserve(onChange);
    },
    () => readMetaText(doc, key),
  );
}

/**
 * Whether the captioner counts as present: a heartbeat above 0 that is less than 12 s old, or
 * whose change reached this page less than 12 s ago (the two machines' clocks may differ).
 */
export function isCaptionerPresent(lastSeen: string | undefined, now: number, changeSeenAt: number | null): boolean {
  const value = Number(lastSeen);
  if (lastSeen === undefined || !Number.isFinite(value) || value <= 0) return false;
  if (now - value < PRESENCE_WINDOW_MS) return true;
  return changeSeenAt !== null && now - changeSeenAt < PRESENCE_WINDOW_MS;
}

export interface PresenceClock {
  now: () => number;
  setInterval: (callback: () => void, ms: number) => unknown;
  clearInterval: (timer: unknown) => void;
}

const realClock: PresenceClock = {
  now: () => Date.now(),
  setInterval: (callback, ms) => setInterval(callback, ms),
  clearInterval: (timer) => clearInterval(timer as ReturnType<typeof setInterval>),
};

/** The guest's view of the captioner's presence, re-read on every change and every 6 s. */
export function useCaptionerPresence(doc: Y.Doc, clock: PresenceClock = realClock): boolean {
  const [present, setPresent] = useState(() => isCaptionerPresent(readMetaText(doc, "captionerLastSeen"), clock.now(), null));
  useEffect(() => {
    const map = sessionMeta(doc);
    let known = readMetaText(doc, "captionerLastSeen");
    let changeSeenAt: number | null = null;
    const check = () => setPresent(isCaptionerPresent(readMetaText(doc, "captionerLastSeen"), clock.now(), changeSeenAt));
    const onChange = (event: Y.YMapEvent<unknown>) => {
      if (event.keysChanged.has("captionerLastSeen")) {
        const value = readMetaText(doc, "captionerLastSeen");
        // The first value this page learns may be an old one (a captioner that went away
        // without writing "0"): only a heartbeat that moves counts as fresh.
        if (known !== undefined && value !== known) changeSeenAt = clock.now();
        known = value;
      }
      check();
    };
    map.observe(onChange);
    const timer = clock.setInterval(check, PRESENCE_RECHECK_MS);
    check();
    return () => {
      map.unobserve(onChange);
      clock.clearInterval(timer);
    };
  }, [doc, clock]);
  return present;
}

/** The captioner's heartbeat: now at once and every 5 s while enabled; "0" when it leaves. */
export function useCaptionerHeartbeat(doc: Y.Doc, enabled = true, clock: PresenceClock = realClock): void {
  useEffect(() => {
    if (!enabled) return;
    const beat = () => sessionMeta(doc).set("captionerLastSeen", String(clock.now()));
    const leave = () => sessionMeta(doc).set("captionerLastSeen", "0");
    beat();
    const timer = clock.setInterval(beat, HEARTBEAT_INTERVAL_MS);
    window.addEventListener("pagehide", leave);
    return () => {
      clock.clearInterval(timer);
      window.removeEventListener("pagehide", leave);
      leave();
    };
  }, [doc, enabled, clock]);
}
