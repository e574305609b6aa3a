// Bookmarks sent to a media upload in one request: the ones a recording page staged while the
// upload did not exist yet.
import { apiJson } from "../api/client.ts";
import { idSegment } from "./session-paths.ts";

/** Posts the timestamps (milliseconds) as one batch of bookmarks of the upload. */
export async function postBookmarkBatch(uploadId: string, timestamps: readonly number[]): Promise<void> {
  await apiJson(`/self/uploads/${idSegment(uploadId)}/bookmarks/batch`, { method: "POST", body: { timestamps: [...timestamps] } });
}
