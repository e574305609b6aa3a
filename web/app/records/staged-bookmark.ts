// A bookmark made while recording, kept in local storage until the recording's upload exists.
import { z } from "zod";
import { BOOKMARK_COLOURS } from "./bookmark-colours.ts";

export const stagedBookmarkSchema = z.object({
  id: z.string(),
  timestamp: z.number(),
  wordIndex: z.number().nullable(),
  colour: z.enum(BOOKMARK_COLOURS),
  updatedAt: z.string(),
});

export type StagedBookmark = z.infer<typeof stagedBookmarkSchema>;
