// Slides beside an audio recording: presentations and documents are turned into a PDF by the
// service; a PDF is shown as it is.
import { useCallback, useEffect, useRef, useState } from "react";
import { apiBlobPost } from "../../app/api/client.ts";
import { createLogger } from "../../app/core/logger.ts";
import { isPdfSlide, isSupportedSlide } from "../../app/records/slides.ts";

const log = createLogger("Slides");

export type SlidesConverter = (file: File) => Promise<string>;

/** An object URL of the file as a PDF. */
export async function convertSlidesToPdf(file: File): Promise<string> {
  if (!isSupportedSlide(file.name)) throw new Error(`Unsupported slide file type: ${file.name}`);
  if (isPdfSlide(file.name)) return URL.createObjectURL(file);
  log.info(`Converting "${file.name}" (${file.size} bytes) to PDF on the server`);
  const pdf = await apiBlobPost(`/self/slides/convert?fileName=${encodeURIComponent(file.name)}`, file, "application/octet-stream");
  return URL.createObjectURL(pdf);
}

export type SlidesStatus = "idle" | "converting" | "ready" | "error";

export interface SlidesConverterState {
  status: SlidesStatus;
  pdfUrl: string | null;
  fileName: string;
  /** The picked file once converted. */
  file: File | null;
}

const IDLE: SlidesConverterState = { status: "idle", pdfUrl: null, fileName: "", file: null };

export function useSlidesConverter(convert: SlidesConverter | undefined) {
  const [state, setState] = useState<SlidesConverterState>(IDLE);
  const urlRef = useRef<string | null>(null);
  const attempt = useRef(0);

  useEffect(
    () => () => {
      attempt.current += 1;
      if (urlRef.current) URL.revokeObjectURL(urlRef.current);
      urlRef.current = null;
    },
    [],
  );

  const convertFile = useCallback(
    async (file: File) => {
      if (!convert) return;
      const mine = ++attempt.current;
      if (!isSupportedSlide(file.name)) {
        setState((previous) => ({ ...previous, status: "error", fileName: file.name, file: null }));
        return;
      }
      setState((previous) => ({ ...previous, status: "converting", fileName: file.name }));
      try {
        const url = await convert(file);
        if (mine !== attempt.current) {
          URL.revokeObjectURL(url);
          return;
        }
        if (urlRef.current) URL.revokeObjectURL(urlRef.current);
        urlRef.current = url;
        setState({ status: "ready", pdfUrl: url, fileName: file.name, file });
      } catch (error) {
        if (mine !== attempt.current) return;
        log.warn(`Failed to convert "${file.name}" to PDF`, error);
        setState((previous) => ({ ...previous, status: "error", file: null }));
      }
    },
    [convert],
  );

  return { ...state, convertFile };
}

/** Stem and extension of a name: a name whose only "." is its first character has no extension. */
export function splitSlideName(name: string): { stem: string; extension: string } {
  const dot = name.lastIndexOf(".");
  if (dot <= 0) return { stem: name, extension: "" };
  return { stem: name.slice(0, dot), extension: name.slice(dot) };
}

/** The file under the chosen display name (the stem, else "document"), renamed only if it differs. */
export function renamedSlideFile(file: File, displayName: string): File {
  const { extension } = splitSlideName(file.name);
  const name = `${displayName.trim() || "document"}${extension}`;
  return name === file.name ? file : new File([file], name, { type: file.type, lastModified: file.lastModified });
}
