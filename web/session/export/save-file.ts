// Putting a file on the user's disk: in the desktop host the native save dialog and a write the
// host confines to Downloads, Documents and Desktop; in a browser an ordinary download.
import { hasDesktopHost } from "../../app/desktop/index.ts";
import { extensionOf, sanitiseFileName } from "./file-name.ts";

export const DOWNLOAD_TIMEOUT_MS = 60_000;

/** The desktop host refused or failed the write (outside the allowed folders, a full disk). */
export class FileSaveError extends Error {
  constructor(
    readonly path: string,
    cause: unknown,
  ) {
    super(`Failed to write file to ${path}`, { cause });
    this.name = "FileSaveError";
  }
}

// Loaded on first use, so pages that never save do not carry them.
const desktopPlugins = () => import("../../app/desktop/plugins.ts");

async function desktopSave(bytes: () => Promise<Uint8Array>, fileName: string): Promise<void> {
  const { save, writeFile } = await desktopPlugins();
  const name = sanitiseFileName(fileName);
  const extension = extensionOf(name);
  const path = await save({ defaultPath: name, ...(extension ? { filters: [{ name: extension.toUpperCase(), extensions: [extension] }] } : {}) });
  if (path === null) return;
  const data = await bytes();
  try {
    await writeFile(path, data);
  } catch (error) {
    throw new FileSaveError(path, error);
  }
}

/** Saves data already in memory under the name. A cancelled dialog resolves quietly. */
export async function saveBlob(data: Blob, fileName: string): Promise<void> {
  if (!hasDesktopHost()) {
    const { saveAs } = await import("file-saver");
    saveAs(data, fileName);
    return;
  }
  await desktopSave(async () => new Uint8Array(await data.arrayBuffer()), fileName);
}

/** Saves the file at a URL (a stored file's presigned address) under the name. */
export async function saveUrl(url: string, fileName: string): Promise<void> {
  if (!hasDesktopHost()) {
    const link = document.createElement("a");
    link.href = url;
    link.download = fileName;
    // Browsers ignore `download` for another origin's file and open it instead: in a new tab,
    // so the page itself stays.
    link.target = "_blank";
    link.rel = "noopener";
    document.body.append(link);
    link.click();
    link.remove();
    return;
  }
  const controller = new AbortController();
  const timer = setTimeout(() => controller.abort(new Error(`Download timed out after ${DOWNLOAD_TIMEOUT_MS / 1000} s`)), DOWNLOAD_TIMEOUT_MS);
  let body: Uint8Array;
  try {
    const response = await fetch(url, { signal: controller.signal });
    if (!response.ok) throw new Error(`Download failed: ${response.status} ${response.statusText || "(no status text)"}`);
    body = new Uint8Array(await response.arrayBuffer());
  } finally {
    clearTimeout(timer);
  }
  await desktopSave(async () => body, fileName);
}
