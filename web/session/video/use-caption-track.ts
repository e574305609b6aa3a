// The object address of the caption file for a list of cues: a new one whenever the cues change,
// the old one released; none without cues.
import { useEffect, useState } from "react";
import { writeVtt, type CaptionCue } from "./captions.ts";

export function useCaptionTrackUrl(cues: readonly CaptionCue[]): string | null {
  const [url, setUrl] = useState<string | null>(null);
  useEffect(() => {
    if (cues.length === 0) {
      setUrl(null);
      return;
    }
    const made = URL.createObjectURL(new Blob([writeVtt(cues)], { type: "text/vtt" }));
    setUrl(made);
    return () => URL.revokeObjectURL(made);
  }, [cues]);
  return url;
}
