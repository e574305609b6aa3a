// What the main window and its pop-out windows say to each other: panel ids and window labels,
// the ten events and their payloads, and the session snapshot, whose slices are checked one by
// one so that a bad slice costs only itself.
import { z } from "zod";
import type { Logger } from "../../app/core/logger.ts";
import { BOOKMARK_COLOURS } from "../../app/records/bookmark-colours.ts";

export const POPOUT_PANEL_IDS = ["transcript", "notes", "proNotes", "assistant", "document", "bookmarks", "video"] as const;
export type PopoutPanelId = (typeof POPOUT_PANEL_IDS)[number];
export const isPopoutPanelId = (value: unknown): value is PopoutPanelId => (POPOUT_PANEL_IDS as readonly unknown[]).includes(value);

export const MAIN_WINDOW_LABEL = "main";
export const POPOUT_LABEL_PREFIX = "panel-";
export const PROTOCOL_VERSION = 1;

export const popoutLabel = (sessionId: string, panelId: PopoutPanelId): string => `${POPOUT_LABEL_PREFIX}${sessionId}-${panelId}`;
/** The prefix every pop-out window of one session has. */
export const sessionLabelPrefix = (sessionId: string): string => `${POPOUT_LABEL_PREFIX}${sessionId}-`;

export const POPOUT_EVENTS = {
  sessionState: "vt:session-state",
  seekRequest: "vt:seek-request",
  addBookmark: "vt:add-bookmark",
  notesInsert: "vt:notes-insert",
  addToNotesRequest: "vt:add-to-notes-request",
  lifecycle: "vt:popout-lifecycle",
  hello: "vt:popout-hello",
  goodbye: "vt:popout-goodbye",
  bookmarkRemove: "vt:bookmark-remove",
  bookmarkColour: "vt:bookmark-colour",
} as const;

const sourceLabel = z.string().optional();
const colour = z.enum(BOOKMARK_COLOURS);

// Objects strip the fields they do not list.
export const seekRequestSchema = z.object({ sessionId: z.string(), timeMs: z.number(), sourceLabel });
export const addBookmarkSchema = z.object({ sessionId: z.string(), sourceLabel });
export const notesInsertSchema = z.object({ sessionId: z.string(), html: z.string(), sourceLabel });
export const addToNotesRequestSchema = z.object({ sessionId: z.string(), html: z.string(), sourceLabel });
export const lifecycleSchema = z.object({
  sessionId: z.string(),
  panelId: z.enum(POPOUT_PANEL_IDS),
  windowLabel: z.string(),
  state: z.enum(["opened", "ready", "closed"]),
  sourceLabel,
});
export const helloSchema = z.object({ sessionId: z.string().optional() });
export const goodbyeSchema = z.object({ sessionId: z.string() });
export const bookmarkRemoveSchema = z.object({ sessionId: z.string(), bookmarkId: z.string(), sourceLabel });
export const bookmarkColourSchema = z.object({ sessionId: z.string(), bookmarkId: z.string(), colour, sourceLabel });

export type LifecyclePayload = z.infer<typeof lifecycleSchema>;

export const playbackSliceSchema = z.object({ currentTimeMs: z.number(), isPlaying: z.boolean(), durationMs: z.number().nullable() });
export const bookmarksSliceSchema = z.array(
  z.object({ id: z.string(), timestamp: z.number(), wordIndex: z.number().nullable(), colour, updatedAt: z.string() }),
);
export const transcriptSliceSchema = z.object({
  names: z.record(z.string(), z.string()),
  colours: z.record(z.string(), z.string()),
  showSpeakers: z.boolean(),
  showTimestamps: z.boolean(),
});

export type PlaybackSlice = z.infer<typeof playbackSliceSchema>;
export type BookmarksSlice = z.infer<typeof bookmarksSliceSchema>;
export type TranscriptSlice = z.infer<typeof transcriptSliceSchema>;

export interface SnapshotSlices {
  playback?: PlaybackSlice;
  bookmarks?: BookmarksSlice;
  transcript?: TranscriptSlice;
}

export interface PopoutSnapshot extends SnapshotSlices {
  protocolVersion: number;
  sessionId: string;
}

/** Only the envelope is checked on receipt; the slices go through readSnapshot. */
export const snapshotEnvelopeSchema = z.object({
  protocolVersion: z.number(),
  sessionId: z.string(),
  playback: z.unknown().optional(),
  bookmarks: z.unknown().optional(),
  transcript: z.unknown().optional(),
});
export type SnapshotEnvelope = z.infer<typeof snapshotEnvelopeSchema>;

const SLICE_SCHEMAS = { playback: playbackSliceSchema, bookmarks: bookmarksSliceSchema, transcript: transcriptSliceSchema } as const;
export type SliceName = keyof typeof SLICE_SCHEMAS;

/** The first five issues of a failed check, each as its path and message. */
export function describeIssues(error: unknown): string {
  if (error instanceof z.ZodError) {
    return error.issues
      .slice(0, 5)
      .map((issue) => `${issue.path.map(String).join(".")}: ${issue.message}`)
      .join("; ");
  }
  return error instanceof Error ? error.message : String(error);
}

/**
 * One window's reader of snapshots. Each reader warns at most once about a foreign protocol and
 * once about malformed slices, however many such snapshots arrive.
 */
export class SnapshotReader {
  #warnedVersion = false;
  #warnedSlices = false;

  constructor(
    private readonly sessionId: string,
    private readonly log: Logger,
    /** The slices this receiver applies; it checks (and warns about) those only. */
    private readonly uses: readonly SliceName[] = ["playback", "bookmarks", "transcript"],
    /** A second receiver in the same window leaves the protocol warning to the first. */
    private readonly warnsVersion = true,
  ) {}

  /** The valid slices of a snapshot for this session; null when the snapshot is ignored. */
  read(snapshot: SnapshotEnvelope): SnapshotSlices | null {
    if (snapshot.sessionId !== this.sessionId) return null;
    if (snapshot.protocolVersion !== PROTOCOL_VERSION) {
      if (this.warnsVersion && !this.#warnedVersion) {
        this.#warnedVersion = true;
        this.log.warn("Ignoring session-state from an unrecognised protocol; this window is showing stale state", {
          received: snapshot.protocolVersion,
          expected: PROTOCOL_VERSION,
        });
      }
      return null;
    }
    const slices: SnapshotSlices = {};
    const failures: { slice: SliceName; message: string }[] = [];
    for (const name of this.uses) {
      // JSON carries no undefined: an absent slice and an undefined one are the same.
      if (snapshot[name] === undefined) continue;
      const checked = SLICE_SCHEMAS[name].safeParse(snapshot[name]);
      if (checked.success) (slices as Record<SliceName, unknown>)[name] = checked.data;
      else failures.push({ slice: name, message: describeIssues(checked.error) });
    }
    if (failures.length > 0 && !this.#warnedSlices) {
      this.#warnedSlices = true;
      this.log.warn("Dropped malformed session-state slices", failures);
    }
    return slices;
  }
}

/** A request from a pop-out is heard only from a window of this session. */
export const fromSessionPopout = (sessionId: string, source: string | undefined): boolean =>
  typeof source === "string" && source.startsWith(sessionLabelPrefix(sessionId));
