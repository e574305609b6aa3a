import { FileTextIcon, MicIcon, VideoIcon } from "lucide-react";
import { memo } from "react";
import { useRowTexts } from "./row-texts.ts";
import type { MediaKind } from "./media.ts";

// Made once: an element React has already drawn is not drawn again, and lists draw dozens.
const ICONS = { video: <VideoIcon aria-hidden className="size-4" />, audio: <MicIcon aria-hidden className="size-4" />, pdf: <FileTextIcon aria-hidden className="size-4" /> } as const;
const LABEL_KEYS = { video: "session.mediaTypeVideo", audio: "session.mediaTypeAudio", pdf: "session.mediaTypePdf" } as const;

export const MediaIcon = memo(function MediaIcon({ kind }: { kind: MediaKind }) {
  const t = useRowTexts();
  return (
    <span role="img" aria-label={t(LABEL_KEYS[kind])} data-media-kind={kind} className="inline-flex size-8 shrink-0 items-center justify-center rounded-md bg-muted text-muted-foreground">
      {ICONS[kind]}
    </span>
  );
});
