// A bookmark made while recording, kept in local storage until the recording's upload exists.
import { z } from "zod";

export const STAGED_BOOKMARK_COLOURS = ["red", "orange", "yellow", "green", "blue", "purple"] as const;

export const stagedBookmarkSchema = z.object({
  id: z.string(),
  timestamp: z.number(),
  wordIndex: z.number().nullable(),
  colour: z.enum(STAGED_BOOKMARK_COLOURS),
  updatedAt: z.string(),
});

export type StagedBookmark = z.infer<typeof stagedBookmarkSchema>;
