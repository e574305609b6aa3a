// The document panel: one page of a PDF at a time, fitted to the panel's width, with page
// navigation, the page overview and zoom. PDFs come from users: scripts in fonts are never
// evaluated, and links leave through the external-link opener instead of navigating this view.
import { ChevronFirstIcon, ChevronLastIcon, ChevronLeftIcon, ChevronRightIcon, LayoutGridIcon, MinusIcon, PlusIcon } from "lucide-react";
import { useCallback, useEffect, useRef, useState, type ReactNode } from "react";
import { useTranslation } from "react-i18next";
import type { PDFDocumentProxy } from "pdfjs-dist";
import { Document, Page, pdfjs, Thumbnail } from "react-pdf";
import "react-pdf/dist/Page/AnnotationLayer.css";
import "react-pdf/dist/Page/TextLayer.css";
import workerUrl from "pdfjs-dist/build/pdf.worker.min.mjs?url";
import { openExternalUrl } from "../../app/bridges/index.ts";
import { createLogger } from "../../app/core/logger.ts";
import { Button, cn, Popover, PopoverContent, PopoverTrigger, Spinner, Tooltip, TooltipContent, TooltipProvider, TooltipTrigger } from "../../app/ui/index.ts";
import { useContainerSize } from "../layout/use-container-size.ts";
import { clampOverviewSize, clampPage, DEFAULT_ZOOM, INITIAL_CONTAINER_WIDTH, INITIAL_OVERVIEW_SIZE, pageWidth, wheelPage, zoomIn, zoomOut } from "./document-view.ts";

const log = createLogger("DocumentPanel");

// The worker is one of the built assets ("/assets/pdf.worker.min-<hash>.mjs"), set once for the window.
pdfjs.GlobalWorkerOptions.workerSrc = workerUrl;

/**
 * One worker for every document of the window, started with the first one. A panel that is
 * unmounted while its document loads (the layout settles after the session arrives) then cannot
 * take the worker down with it while the next panel's document waits on it.
 */
function ensureWorkerPort(): void {
  if (pdfjs.GlobalWorkerOptions.workerPort || typeof Worker === "undefined") return;
  try {
    pdfjs.GlobalWorkerOptions.workerPort = new Worker(workerUrl, { type: "module" });
  } catch (error) {
    log.warn("Could not start the PDF worker; pdf.js starts its own", error);
  }
}

const DOCUMENT_OPTIONS = { isEvalSupported: false } as const;
const THUMBNAIL_WIDTH = 80;

function ToolButton({ label, children, ...props }: { label: string; children: ReactNode } & React.ComponentProps<typeof Button>) {
  return (
    <Tooltip>
      <TooltipTrigger asChild>
        <Button variant="ghost" size="icon-xs" aria-label={label} {...props}>
          {children}
        </Button>
      </TooltipTrigger>
      <TooltipContent>{label}</TooltipContent>
    </Tooltip>
  );
}

/** A link of the page: web links go to the opener; nothing navigates this view. */
function followLink(event: React.MouseEvent) {
  const anchor = (event.target as Element).closest?.("a[href]");
  if (!anchor || !(anchor instanceof HTMLAnchorElement)) return;
  const href = anchor.getAttribute("href") ?? "";
  // In-document links are handled by the viewer itself.
  if (href.startsWith("#")) return;
  event.preventDefault();
  void openExternalUrl(anchor.href);
}

function OverviewResizeHandle({ onResize }: { onResize(width: number, height: number): void }) {
  const cancel = useRef<(() => void) | null>(null);
  useEffect(() => () => cancel.current?.(), []);
  return (
    <div
      aria-hidden
      data-slot="overview-resize"
      className="absolute bottom-0 right-0 size-4 cursor-nwse-resize rounded-br-md border-b-2 border-r-2 border-muted-foreground/60"
      onPointerDown={(event) => {
        event.preventDefault();
        const box = (event.currentTarget.parentElement as HTMLElement).getBoundingClientRect();
        const move = (moved: PointerEvent) => onResize(moved.clientX - box.left, moved.clientY - box.top);
        const stop = () => {
          window.removeEventListener("pointermove", move);
          window.removeEventListener("pointerup", stop);
          cancel.current = null;
        };
        window.addEventListener("pointermove", move);
        window.addEventListener("pointerup", stop);
        cancel.current = stop;
      }}
    />
  );
}

export function DocumentPanel({ pdfUrl }: { pdfUrl: string }) {
  const { t } = useTranslation();
  ensureWorkerPort();
  const frame = useRef<HTMLDivElement>(null);
  const scroller = useRef<HTMLDivElement>(null);
  const measured = useContainerSize(frame);
  const containerWidth = measured.width ?? INITIAL_CONTAINER_WIDTH;
  const [pageCount, setPageCount] = useState(0);
  const [page, setPage] = useState(1);
  const [loading, setLoading] = useState(true);
  const [pdf, setPdf] = useState<PDFDocumentProxy | null>(null);
  const [failed, setFailed] = useState(false);
  const [zoom, setZoom] = useState(DEFAULT_ZOOM);
  const [overview, setOverview] = useState<{ width: number; height: number }>(INITIAL_OVERVIEW_SIZE);
  const width = pageWidth(containerWidth, zoom);
  const goTo = useCallback((target: number) => setPage(clampPage(target, pageCount)), [pageCount]);
  const first = page <= 1;
  const last = page >= pageCount;

  // The wheel turns pages only where it would not scroll the page itself.
  const wheel = useRef({ page, pageCount, zoom });
  wheel.current = { page, pageCount, zoom };
  useEffect(() => {
    const element = scroller.current;
    if (!element) return;
    const onWheel = (event: WheelEvent) => {
      const state = wheel.current;
      if (state.pageCount <= 1 || state.zoom > DEFAULT_ZOOM) return;
      event.preventDefault();
      const next = wheelPage(event.deltaY, state.page, state.pageCount, state.zoom);
      if (next !== state.page) setPage(next);
    };
    element.addEventListener("wheel", onWheel, { passive: false });
    return () => element.removeEventListener("wheel", onWheel);
  }, []);

  const placeholder = <div className="flex items-center justify-center rounded-md bg-muted" style={{ width, aspectRatio: "8.5 / 11" }}><Spinner /></div>;

  return (
    <TooltipProvider delayDuration={300}>
      <div ref={frame} data-slot="document-panel" className="flex h-full min-h-0 flex-col">
        <div role="toolbar" aria-label={t("session.document")} className="flex shrink-0 flex-wrap items-center justify-center gap-0.5 border-b border-border px-1">
          <ToolButton label={t("session.firstPage")} disabled={loading || first} onClick={() => goTo(1)}>
            <ChevronFirstIcon aria-hidden />
          </ToolButton>
          <ToolButton label={t("session.previousPage")} disabled={loading || first} onClick={() => goTo(page - 1)}>
            <ChevronLeftIcon aria-hidden />
          </ToolButton>
          <span data-testid="page-indicator" className="min-w-14 text-center text-xs tabular-nums">
            {loading ? "..." : `${page} / ${pageCount}`}
          </span>
          <ToolButton label={t("session.nextPage")} disabled={loading || last} onClick={() => goTo(page + 1)}>
            <ChevronRightIcon aria-hidden />
          </ToolButton>
          <ToolButton label={t("session.lastPage")} disabled={loading || last} onClick={() => goTo(pageCount)}>
            <ChevronLastIcon aria-hidden />
          </ToolButton>
          <Popover>
            <Tooltip>
              <TooltipTrigger asChild>
                <PopoverTrigger asChild>
                  <Button variant="ghost" size="icon-xs" aria-label={t("session.pageOverview")} disabled={loading}>
                    <LayoutGridIcon aria-hidden />
                  </Button>
                </PopoverTrigger>
              </TooltipTrigger>
              <TooltipContent>{t("session.pageOverview")}</TooltipContent>
            </Tooltip>
            <PopoverContent
              aria-label={t("session.pageOverview")}
              className="relative w-auto overflow-hidden p-0"
              style={{ width: overview.width, height: overview.height, maxWidth: "80vw", maxHeight: "70vh" }}
            >
              <div className="grid h-full grid-cols-[repeat(auto-fill,88px)] content-start justify-center gap-2 overflow-y-auto p-3">
                {Array.from({ length: pageCount }, (_, index) => index + 1).map((number) => (
                  <button
                    key={number}
                    type="button"
                    aria-label={`${number}`}
                    aria-current={number === page ? "page" : undefined}
                    className={cn("flex flex-col items-center gap-1 rounded-md p-1 text-xs outline-none focus-visible:ring-2 focus-visible:ring-ring", number === page ? "bg-primary/15 ring-2 ring-primary" : "hover:bg-accent")}
                    onClick={() => goTo(number)}
                  >
                    <Thumbnail pdf={pdf ?? undefined} pageNumber={number} width={THUMBNAIL_WIDTH} className="pointer-events-none shadow-sm" loading={<div style={{ width: THUMBNAIL_WIDTH, aspectRatio: "8.5 / 11" }} />} />
                    <span className="tabular-nums">{number}</span>
                  </button>
                ))}
              </div>
              <OverviewResizeHandle onResize={(w, h) => setOverview(clampOverviewSize(w, h, { width: window.innerWidth, height: window.innerHeight }))} />
            </PopoverContent>
          </Popover>
          <ToolButton label={t("session.zoomOut")} onClick={() => setZoom(zoomOut)}>
            <MinusIcon aria-hidden />
          </ToolButton>
          <Tooltip>
            <TooltipTrigger asChild>
              <Button variant="ghost" size="sm" className="min-w-14 tabular-nums" aria-label={`${zoom}%, ${t("session.resetZoom")}`} onClick={() => setZoom(DEFAULT_ZOOM)}>
                {zoom}%
              </Button>
            </TooltipTrigger>
            <TooltipContent>{t("session.resetZoom")}</TooltipContent>
          </Tooltip>
          <ToolButton label={t("session.zoomIn")} onClick={() => setZoom(zoomIn)}>
            <PlusIcon aria-hidden />
          </ToolButton>
        </div>
        <div ref={scroller} data-slot="document-scroller" className="min-h-0 flex-1 overflow-auto p-4" onClickCapture={followLink}>
          {failed ? (
            <p role="alert" className="p-6 text-center text-sm text-muted-foreground">
              {t("session.documentLoadError")}
            </p>
          ) : (
            <Document
              file={pdfUrl}
              options={DOCUMENT_OPTIONS}
              externalLinkTarget="_blank"
              externalLinkRel="noopener noreferrer"
              onItemClick={({ pageNumber }) => goTo(pageNumber)}
              onLoadSuccess={(document) => {
                setPageCount(document.numPages);
                setPage(1);
                setLoading(false);
                setPdf(document);
              }}
              onLoadError={(error) => {
                log.warn("Failed to load the document", error);
                setFailed(true);
              }}
              loading={
                <div role="status" className="flex h-full flex-col items-center justify-center gap-3 text-sm text-muted-foreground">
                  <Spinner />
                  {t("session.loadingDocument")}
                </div>
              }
              error={null}
              className="h-full"
            >
              <div className="mx-auto w-fit">
                <Page pageNumber={page} width={width} className="overflow-hidden rounded-md shadow-lg" loading={placeholder} />
              </div>
            </Document>
          )}
        </div>
      </div>
    </TooltipProvider>
  );
}
