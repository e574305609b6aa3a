// The study assistant in a window of its own. While it is out, this window is the only place it
// runs (the main window's tile gives way to the popped-out notice), so here it is always active and
// holds the conversation itself; nothing of the conversation crosses between the windows.
import { useTranslation } from "react-i18next";
import { StudyAssistant } from "../assistant/study-assistant.tsx";
import { displayLanguageNameOf, useSessionAssistantOperations } from "../assistant/use-session-assistant.ts";

export function PopoutAssistant({ sessionId }: { sessionId: string }) {
  const { i18n } = useTranslation();
  const operations = useSessionAssistantOperations(sessionId);
  return <StudyAssistant {...operations} displayLanguageName={displayLanguageNameOf(i18n.language)} active />;
}
