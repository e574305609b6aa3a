// The video tile as the viewer mounts it: the overlay's sentence follows the playback time here,
// so the viewer itself does not re-render on every time step.
import { VideoPanel, type CaptionOverlay } from "./video-panel.tsx";
import { activeCaption, type CaptionCue } from "./captions.ts";
import { usePlaybackTimeMs } from "../playback/playback-time.ts";

export interface CaptionedVideoProps {
  mediaElement: HTMLMediaElement | null;
  captionTrackUrl: string | null;
  cues: readonly CaptionCue[];
  overlay: Omit<CaptionOverlay, "activeSentence">;
}

export function CaptionedVideo({ mediaElement, captionTrackUrl, cues, overlay }: CaptionedVideoProps) {
  const timeMs = usePlaybackTimeMs();
  return <VideoPanel mediaElement={mediaElement} captionTrackUrl={captionTrackUrl} captionOverlay={{ ...overlay, activeSentence: overlay.visible ? activeCaption(cues, timeMs) : null }} />;
}
