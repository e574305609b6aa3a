// The download progress the host reports while it installs an update, read defensively: a
// malformed event is dropped rather than drawn, and a count past the size reads as complete.
import { z } from "zod";

export interface DownloadProgress {
  /** Bytes received so far. */
  downloaded: number;
  /** The size in bytes, or null when the server gave none. */
  total: number | null;
}

const bytes = z.number().finite().nonnegative();
const progressSchema = z.object({ downloaded: bytes, total: bytes.nullable() });

/** The event's payload as progress, or null when a field is missing, negative or not a finite number. */
export function readProgress(payload: unknown): DownloadProgress | null {
  const parsed = progressSchema.safeParse(payload);
  return parsed.success ? { downloaded: parsed.data.downloaded, total: parsed.data.total } : null;
}

/** The whole percentage downloaded (0 to 100), or null while the size is unknown (null or 0). */
export function percentOf(progress: DownloadProgress): number | null {
  if (progress.total === null || progress.total === 0) return null;
  return Math.min(100, Math.floor((progress.downloaded / progress.total) * 100));
}

export const PROGRESS_MILESTONES = [25, 50, 75] as const;

/**
 * The milestone to announce at this percentage, or null: the highest one reached, unless it was
 * announced already. Every reached milestone is added to `announced`, so a jump past several
 * announces only the last.
 */
export function milestoneToAnnounce(percent: number | null, announced: Set<number>): number | null {
  if (percent === null) return null;
  const reached = PROGRESS_MILESTONES.filter((milestone) => percent >= milestone);
  const highest = reached.at(-1);
  if (highest === undefined || announced.has(highest)) return null;
  for (const milestone of reached) announced.add(milestone);
  return highest;
}
