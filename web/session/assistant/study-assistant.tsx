// The study assistant as a tile: the provider and its panel, or "Study assistant unavailable"
// where it cannot run (no token or voice loader, or no WebRTC as in the Linux window). The same
// component serves a window of its own: it takes everything it needs as properties.
import { useTranslation } from "react-i18next";
import { hasWebRtc } from "./assistant-rules.ts";
import { StudyAssistantPanel } from "./study-assistant-panel.tsx";
import { StudyAssistantProvider, type StudyAssistantProviderProps } from "./study-assistant-provider.tsx";

export type StudyAssistantProps = Omit<StudyAssistantProviderProps, "children">;

/** Whether the assistant can run here with these operations. */
export const studyAssistantAvailable = (props: Pick<StudyAssistantProps, "onGetToken" | "onGetVoices">): boolean => !!props.onGetToken && !!props.onGetVoices && hasWebRtc();

export function StudyAssistantUnavailable() {
  const { t } = useTranslation();
  return (
    <div role="status" data-slot="study-assistant-unavailable" className="flex h-full items-center justify-center p-6 text-center text-sm text-muted-foreground">
      {t("session.studyAssistantUnavailable")}
    </div>
  );
}

export function StudyAssistant(props: StudyAssistantProps) {
  if (!studyAssistantAvailable(props)) return <StudyAssistantUnavailable />;
  return (
    <StudyAssistantProvider {...props}>
      <StudyAssistantPanel />
    </StudyAssistantProvider>
  );
}
