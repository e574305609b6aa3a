// The whole interface, started as the app starts it, with handles on the stores the settings
// tests drive or read: the preferences (the open session's upload) and the tour.
import "./app.css";
import { useOnboardingStore } from "../../../app/stores/onboarding-store.ts";
import { useUiPreferencesStore } from "../../../app/stores/ui-preferences-store.ts";

window.__vtApp = { uiPreferences: useUiPreferencesStore, onboarding: useOnboardingStore };
const { start } = await import("../../../app/start.tsx");
start();
document.documentElement.dataset.harness = "ready";
