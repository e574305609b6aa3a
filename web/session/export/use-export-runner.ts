// One export at a time for a page: which one runs (for "Exporting…" on its button and in the
// live region) and the failure toasts.
import { useCallback, useRef, useState } from "react";
import { useTranslation } from "react-i18next";
import { toast } from "sonner";
import { createLogger } from "../../app/core/logger.ts";
import { FileSaveError } from "./save-file.ts";

const log = createLogger("SessionExport");

/** The toast key of a failed save: a refused desktop write has its own. */
export const saveErrorKey = (error: unknown, fallback: string): string => (error instanceof FileSaveError ? "session.saveLocationError" : fallback);

export interface ExportRunner {
  /** The id of the export that runs, or null. */
  running: string | null;
  /** Runs the export unless another one runs; `what` names it in the log ("notes as PDF"). */
  run(id: string, what: string, task: () => Promise<void>): Promise<void>;
}

export function useExportRunner(): ExportRunner {
  const { t } = useTranslation();
  const [running, setRunning] = useState<string | null>(null);
  const busy = useRef(false);
  const run = useCallback(
    async (id: string, what: string, task: () => Promise<void>) => {
      if (busy.current) return;
      busy.current = true;
      setRunning(id);
      try {
        await task();
      } catch (error) {
        log.error(`Failed to export ${what}`, error);
        toast.error(t(saveErrorKey(error, "session.exportFailed")));
      } finally {
        busy.current = false;
        setRunning(null);
      }
    },
    [t],
  );
  return { running, run };
}
