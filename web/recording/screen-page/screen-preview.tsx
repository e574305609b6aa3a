// What is being recorded: the native engine's JPEG frames, or the browser's live stream (muted).
// A frame's object URL is revoked once the frame after it has loaded; at most 8 wait for that.
import { useEffect, useRef, useState } from "react";
import type { CapturePreview } from "../screen/screen-capture-engine.ts";

export const MAX_RETIRED_FRAME_URLS = 8;

/** The object URLs of the frames shown: the current one and those retired but not yet revoked. */
export class FrameUrls {
  current: string | null = null;
  private retired: string[] = [];

  constructor(
    private readonly make: (blob: Blob) => string = (blob) => URL.createObjectURL(blob),
    private readonly revoke: (url: string) => void = (url) => URL.revokeObjectURL(url),
  ) {}

  /** The new frame's URL; the one before it is retired (the oldest revoked beyond the limit). */
  next(frame: Blob): string {
    if (this.current) this.retired.push(this.current);
    while (this.retired.length > MAX_RETIRED_FRAME_URLS) this.revoke(this.retired.shift()!);
    this.current = this.make(frame);
    return this.current;
  }

  /** The frame at `url` has loaded: every frame retired before it goes. */
  loaded(url: string): void {
    if (url !== this.current) return;
    for (const old of this.retired.splice(0)) this.revoke(old);
  }

  get retiredCount(): number {
    return this.retired.length;
  }

  clear(): void {
    for (const old of this.retired.splice(0)) this.revoke(old);
    if (this.current) this.revoke(this.current);
    this.current = null;
  }
}

function FramePreview({ subscribe, label }: { subscribe: (onFrame: (jpeg: Blob) => void) => () => void; label: string }) {
  const [src, setSrc] = useState<string | null>(null);
  const urls = useRef<FrameUrls | null>(null);
  useEffect(() => {
    const frames = new FrameUrls();
    urls.current = frames;
    const stop = subscribe((frame) => setSrc(frames.next(frame)));
    return () => {
      stop();
      frames.clear();
      urls.current = null;
    };
  }, [subscribe]);
  return (
    <div className="size-full" role="img" aria-label={label}>
      {src && (
        <img
          src={src}
          alt=""
          className="size-full object-contain"
          onLoad={(event) => {
            event.currentTarget.style.visibility = "";
            urls.current?.loaded(src);
          }}
          // A frame that cannot be decoded shows nothing rather than a broken picture.
          onError={(event) => (event.currentTarget.style.visibility = "hidden")}
        />
      )}
    </div>
  );
}

function StreamPreview({ stream, label }: { stream: MediaStream; label: string }) {
  const video = useRef<HTMLVideoElement>(null);
  useEffect(() => {
    if (video.current) video.current.srcObject = stream;
  }, [stream]);
  return <video ref={video} autoPlay muted playsInline aria-label={label} className="size-full object-contain" />;
}

export function ScreenPreview({ preview, label }: { preview: CapturePreview | null; label: string }) {
  return (
    <div className="aspect-video w-full overflow-hidden rounded-lg border border-border bg-muted" data-testid="screen-recording-preview">
      {preview?.kind === "frames" && <FramePreview subscribe={preview.subscribe} label={label} />}
      {preview?.kind === "stream" && <StreamPreview stream={preview.stream} label={label} />}
    </div>
  );
}
