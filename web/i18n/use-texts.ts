// A lighter `useTranslation` for components mounted by the dozen (list rows and their cells):
// react-i18next wraps the instance anew for every component's first render, which a page of
// fifty rows pays hundreds of times. This gives this window's `t`, a new function only when the
// language changes (so it can key a memo), and re-renders only then.
import { useSyncExternalStore } from "react";
import { i18n, t } from "./index.ts";

let current = { language: i18n.language, t };

function onLanguageChange(notify: () => void): () => void {
  i18n.on("languageChanged", notify);
  return () => i18n.off("languageChanged", notify);
}

function textsNow(): typeof t {
  if (current.language !== i18n.language) current = { language: i18n.language, t: i18n.t.bind(i18n) as typeof t };
  return current.t;
}

export function useTexts(): typeof t {
  return useSyncExternalStore(onLanguageChange, textsNow, textsNow);
}
