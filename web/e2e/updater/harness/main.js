// The whole interface, started as the app starts it, with handles on the stores that screens not
// built here would change: the recording activity (a recording screen), the preferences (the
// settings dialog) and the recovery index (the upload queue). Plain JavaScript, as the other
// harnesses.
import "./app.css";
import { useRecordingActivityStore } from "../../../app/services/recording-activity.ts";
import { useUploadRecoveryStore } from "../../../app/services/recovery-index.ts";
import { useUiPreferencesStore } from "../../../app/stores/ui-preferences-store.ts";

window.__vtApp = { recordingActivity: useRecordingActivityStore, uiPreferences: useUiPreferencesStore, recovery: useUploadRecoveryStore };
const { start } = await import("../../../app/start.tsx");
start();
document.documentElement.dataset.harness = "ready";
