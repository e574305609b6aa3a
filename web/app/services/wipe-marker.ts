// The wipe marker: native recording files that a wipe could not delete yet, finished by the
// salvage at a later start.
import { z } from "zod";
import { readLocal, removeLocal, writeLocal } from "./safe-storage.ts";

export const WIPE_MARKER_KEY = "vt-wipe-recordings-pending";
/** The salvage gives up after this many launches. */
export const WIPE_MARKER_MAX_ATTEMPTS = 5;

const wipeMarkerSchema = z.object({
  requestedAt: z.number().int().nonnegative(),
  attempts: z.number().int().nonnegative(),
  recordingIds: z.array(z.string()).default([]),
});

export type WipeMarker = z.infer<typeof wipeMarkerSchema>;
export type WipeRequest = Partial<WipeMarker>;

function parse(text: string): WipeMarker | null {
  try {
    const parsed = wipeMarkerSchema.safeParse(JSON.parse(text));
    return parsed.success ? parsed.data : null;
  } catch {
    return null;
  }
}

/** The stored marker or null; a broken one is replaced by a fresh one (attempts 5 when that cannot be written). */
export function readWipeMarker(now: number = Date.now()): WipeMarker | null {
  const text = readLocal(WIPE_MARKER_KEY);
  if (text === null) return null;
  const marker = parse(text);
  if (marker) return marker;
  const fresh: WipeMarker = { requestedAt: now, attempts: 0, recordingIds: [] };
  return writeLocal(WIPE_MARKER_KEY, JSON.stringify(fresh)) ? fresh : { ...fresh, attempts: WIPE_MARKER_MAX_ATTEMPTS };
}

/** Stores the marker; answers whether the write succeeded. */
export function writeWipeMarker(marker: WipeMarker): boolean {
  return writeLocal(WIPE_MARKER_KEY, JSON.stringify(marker));
}

export function mergeWipeMarker(request: WipeRequest, now: number = Date.now()): WipeMarker {
  const stored = readWipeMarker(now);
  const requestedAt = request.requestedAt ?? stored?.requestedAt ?? now;
  const merged: WipeMarker = {
    requestedAt: stored ? Math.min(stored.requestedAt, requestedAt) : requestedAt,
    attempts: request.attempts ?? stored?.attempts ?? 0,
    recordingIds: [...new Set([...(stored?.recordingIds ?? []), ...(request.recordingIds ?? [])])],
  };
  writeWipeMarker(merged);
  return merged;
}

export function removeWipeMarker(): void {
  removeLocal(WIPE_MARKER_KEY);
}

export { mergeWipeMarker as requestRecordingsWipe, removeWipeMarker as clearWipeMarker };

/** One more launch tried to finish the wipe; null when there is no marker. */
export function countWipeAttempt(now: number = Date.now()): WipeMarker | null {
  const stored = readWipeMarker(now);
  if (!stored) return null;
  const counted = { ...stored, attempts: stored.attempts + 1 };
  writeWipeMarker(counted);
  return counted;
}

/**
 * Removes the marker when it is still the given one (same time, no id the given one lacks) and
 * answers true, also when there is none; false when a newer request replaced it or added ids.
 */
export function settleWipeMarker(marker: WipeMarker, now: number = Date.now()): boolean {
  const stored = readWipeMarker(now);
  if (!stored) return true;
  const known = new Set(marker.recordingIds);
  if (stored.requestedAt !== marker.requestedAt || stored.recordingIds.some((id) => !known.has(id))) return false;
  removeWipeMarker();
  return true;
}

/** A file whose modification time is unknown or earlier than the wipe request. */
export function predatesWipe(modifiedMs: number, marker: WipeMarker): boolean {
  return modifiedMs <= 0 || modifiedMs < marker.requestedAt;
}

export function isCoveredByWipe(fileInfo: { recordingId: string; modifiedMs: number }, marker: WipeMarker): boolean {
  return marker.recordingIds.includes(fileInfo.recordingId) || predatesWipe(fileInfo.modifiedMs, marker);
}
