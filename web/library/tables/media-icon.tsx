import { FileTextIcon, MicIcon, VideoIcon } from "lucide-react";
import { useTexts } from "../../i18n/use-texts.ts";
import type { MediaKind } from "./media.ts";

const ICONS = { video: VideoIcon, audio: MicIcon, pdf: FileTextIcon } as const;
const LABEL_KEYS = { video: "session.mediaTypeVideo", audio: "session.mediaTypeAudio", pdf: "session.mediaTypePdf" } as const;

export function MediaIcon({ kind }: { kind: MediaKind }) {
  const t = useTexts();
  const Icon = ICONS[kind];
  return (
    <span role="img" aria-label={t(LABEL_KEYS[kind])} data-media-kind={kind} className="inline-flex size-8 shrink-0 items-center justify-center rounded-md bg-muted text-muted-foreground">
      <Icon aria-hidden className="size-4" />
    </span>
  );
}
