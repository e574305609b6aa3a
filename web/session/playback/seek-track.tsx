// The plain seek track: filled to the playback position, pressed and dragged to seek.
import { useState, type PointerEvent as ReactPointerEvent } from "react";
import { formatClock } from "../transcript/build-transcript.ts";

export interface SeekTrackProps {
  currentTimeMs: number;
  durationMs: number;
  onSeek(timeMs: number): void;
}

export const seekFraction = (clientX: number, box: { left: number; width: number }) => (box.width > 0 ? Math.min(1, Math.max(0, (clientX - box.left) / box.width)) : 0);

export function SeekTrack({ currentTimeMs, durationMs, onSeek }: SeekTrackProps) {
  const [hover, setHover] = useState<{ x: number; timeMs: number } | null>(null);
  const [hovered, setHovered] = useState(false);
  const usable = durationMs > 0;
  const filled = usable ? Math.min(100, (currentTimeMs / durationMs) * 100) : 0;

  const onPointerDown = (event: ReactPointerEvent<HTMLDivElement>) => {
    if (!usable || event.button !== 0) return;
    const track = event.currentTarget;
    const seekAt = (clientX: number) => onSeek(seekFraction(clientX, track.getBoundingClientRect()) * durationMs);
    seekAt(event.clientX);
    const onMove = (move: PointerEvent) => seekAt(move.clientX);
    const onUp = () => {
      window.removeEventListener("pointermove", onMove);
      window.removeEventListener("pointerup", onUp);
      setHover(null);
    };
    window.addEventListener("pointermove", onMove);
    window.addEventListener("pointerup", onUp);
  };

  return (
    <div
      data-slot="seek-track"
      className="relative flex h-5 min-w-0 flex-1 cursor-pointer items-center"
      onPointerDown={onPointerDown}
      onPointerEnter={() => setHovered(true)}
      onPointerMove={(event) => {
        if (!usable) return;
        const box = event.currentTarget.getBoundingClientRect();
        setHover({ x: event.clientX - box.left, timeMs: seekFraction(event.clientX, box) * durationMs });
      }}
      onPointerLeave={() => {
        setHovered(false);
        setHover(null);
      }}
    >
      <div className="relative h-1.5 w-full overflow-hidden rounded-full bg-muted">
        <div data-slot="seek-track-fill" className="absolute inset-y-0 left-0 bg-primary" style={{ width: `${filled}%` }} />
      </div>
      {hovered && usable && <div className="pointer-events-none absolute size-3 -translate-x-1/2 rounded-full bg-primary shadow" style={{ left: `${filled}%` }} />}
      {hover && (
        <div role="tooltip" className="pointer-events-none absolute bottom-full mb-2 -translate-x-1/2 rounded bg-popover px-1.5 py-0.5 text-xs text-popover-foreground shadow" style={{ left: hover.x }}>
          {formatClock(hover.timeMs)}
        </div>
      )}
    </div>
  );
}
