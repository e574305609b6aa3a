// The supplementary-file actions of the session page: uploads through the multipart engine,
// deletes and download addresses; each change drops the session's prefetch entry and reloads it.
import { useMemo } from "react";
import { createLogger } from "../../app/core/logger.ts";
import type { SessionDetail } from "../../app/records/session-detail.ts";
import { deleteUpload, fetchUploadFileUrl, uploadSupplementaryFile } from "../../upload/index.ts";
import { invalidatePrefetchedSession } from "../data/session-prefetch.ts";
import { fetchSessionDetail } from "../data/session-requests.ts";
import type { SupplementActions } from "./session-details.tsx";

const log = createLogger("SessionSupplements");

export function useSupplements(sessionId: string, setSession: (session: SessionDetail) => void): SupplementActions {
  return useMemo(() => {
    const reload = async () => {
      invalidatePrefetchedSession(sessionId);
      try {
        setSession(await fetchSessionDetail(sessionId));
      } catch (error) {
        log.warn("Failed to reload the session after a supplementary change", error);
      }
    };
    return {
      upload: async (id, file, onProgress) => {
        try {
          return await uploadSupplementaryFile({ sessionId: id, file, onProgress });
        } finally {
          await reload();
        }
      },
      delete: async (_id, uploadId) => {
        try {
          await deleteUpload(uploadId);
        } finally {
          await reload();
        }
      },
      download: async (uploadId) => {
        const url = await fetchUploadFileUrl(uploadId);
        if (typeof url !== "string" || url === "") throw new Error("The service answered no download address");
        return url;
      },
    };
  }, [sessionId, setSession]);
}
