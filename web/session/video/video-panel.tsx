// The video tile: the playback controller's own element moved into it (the controller keeps
// owning it), a click on the picture toggling play, the caption track that full screen shows, and
// the caption overlay drawn over the picture.
import { useEffect, useRef } from "react";
import { useTranslation } from "react-i18next";
import { createLogger } from "../../app/core/logger.ts";
import { cn } from "../../app/ui/index.ts";
import type { CaptionFontSize, CaptionPosition } from "../layout/saved-layout.ts";

const log = createLogger("VideoPanel");

export interface CaptionOverlay {
  activeSentence: string | null;
  fontSize: CaptionFontSize;
  position: CaptionPosition;
  visible: boolean;
}

export interface VideoPanelProps {
  mediaElement: HTMLMediaElement | null;
  captionTrackUrl: string | null;
  captionOverlay: CaptionOverlay;
}

const TEXT_SIZES: Record<CaptionFontSize, string> = { small: "text-base", medium: "text-xl", large: "text-2xl", xl: "text-3xl" };

/** "showing" only while the document is in full screen and the overlay is on. */
export const trackMode = (fullScreen: boolean, overlayOn: boolean): TextTrackMode => (fullScreen && overlayOn ? "showing" : "disabled");

export function VideoPanel({ mediaElement, captionTrackUrl, captionOverlay }: VideoPanelProps) {
  const { t } = useTranslation();
  const container = useRef<HTMLDivElement>(null);
  const overlayOn = useRef(captionOverlay.visible);
  overlayOn.current = captionOverlay.visible;
  const applyMode = useRef<() => void>(() => undefined);

  useEffect(() => {
    const holder = container.current;
    if (!mediaElement || !holder) return;
    holder.appendChild(mediaElement);
    Object.assign(mediaElement.style, { width: "100%", height: "100%", objectFit: "contain", cursor: "pointer", display: "block" });
    const toggle = () => {
      if (mediaElement.paused) void mediaElement.play().catch((error: unknown) => log.warn("video play() rejected", error));
      else mediaElement.pause();
    };
    mediaElement.addEventListener("click", toggle);
    return () => {
      mediaElement.removeEventListener("click", toggle);
      // Detached, not stopped: the controller owns the element and may play it elsewhere.
      if (mediaElement.parentNode === holder) holder.removeChild(mediaElement);
    };
  }, [mediaElement]);

  useEffect(() => {
    if (!mediaElement || !captionTrackUrl) return;
    const track = document.createElement("track");
    track.kind = "captions";
    track.label = "Captions";
    track.src = captionTrackUrl;
    mediaElement.appendChild(track);
    const apply = () => {
      track.track.mode = trackMode(document.fullscreenElement !== null, overlayOn.current);
    };
    applyMode.current = apply;
    apply();
    document.addEventListener("fullscreenchange", apply);
    return () => {
      document.removeEventListener("fullscreenchange", apply);
      applyMode.current = () => undefined;
      track.remove();
    };
  }, [mediaElement, captionTrackUrl]);

  useEffect(() => applyMode.current(), [captionOverlay.visible]);

  const { activeSentence, fontSize, position, visible } = captionOverlay;
  return (
    <div role="region" aria-label={t("session.videoPlayer")} data-slot="video-panel" className="relative h-full min-h-0 w-full overflow-hidden bg-black">
      <div ref={container} className="h-full w-full" />
      {visible && (
        <div aria-hidden data-slot="caption-overlay" data-position={position} className={cn("pointer-events-none absolute inset-x-0 flex justify-center px-3", position === "top" ? "top-3" : "bottom-3")}>
          <div
            data-slot="caption-box"
            className={cn(
              "max-w-[90%] rounded-md px-3 py-1 text-center font-semibold text-white transition-opacity duration-150",
              TEXT_SIZES[fontSize],
              activeSentence ? "bg-black/80 opacity-100" : "bg-transparent opacity-0",
            )}
          >
            {activeSentence ?? ""}
          </div>
        </div>
      )}
    </div>
  );
}
