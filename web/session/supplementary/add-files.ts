// One batch of files added to a session's supplementary materials: taken in order, one upload
// after another, stopping at the limit; audio and video are refused, iPhone photos become JPEG
// when they can.
export const SUPPLEMENTARY_LIMIT = 5;

export type UploadProgress = (current: number, total: number) => void;

export interface AddFilesSteps {
  /** Supplementary files the session holds before this batch. */
  held: number;
  upload(file: File, onProgress: UploadProgress): Promise<void>;
  isHeic(file: File): boolean;
  /** The JPEG of an iPhone photo; rejects when the conversion fails. */
  convertHeic(file: File): Promise<File>;
  onProgress: UploadProgress;
  /** What happened, for the toasts and log lines; `name` is the file's name. */
  notify(event: { kind: "limit" | "blocked" | "uploaded" | "failed" | "converting" | "converted"; name?: string; error?: unknown }): void;
}

export const isMediaFile = (file: Pick<File, "type">): boolean => /^(audio|video)\//i.test(file.type);

/** Adds the files in order; answers how many were uploaded. */
export async function addSupplementaryFiles(files: readonly File[], steps: AddFilesSteps): Promise<number> {
  let uploaded = 0;
  for (const chosen of files) {
    if (steps.held + uploaded >= SUPPLEMENTARY_LIMIT) {
      steps.notify({ kind: "limit" });
      break;
    }
    if (isMediaFile(chosen)) {
      steps.notify({ kind: "blocked", name: chosen.name });
      continue;
    }
    let file = chosen;
    if (steps.isHeic(chosen)) {
      steps.notify({ kind: "converting", name: chosen.name });
      try {
        file = await steps.convertHeic(chosen);
      } catch {
        // The photo is uploaded as it was chosen; the converter logged why.
        file = chosen;
      } finally {
        steps.notify({ kind: "converted", name: chosen.name });
      }
    }
    try {
      await steps.upload(file, steps.onProgress);
      uploaded += 1;
      steps.notify({ kind: "uploaded", name: file.name });
    } catch (error) {
      steps.notify({ kind: "failed", name: file.name, error });
    }
  }
  return uploaded;
}
