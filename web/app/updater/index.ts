export { UpdateBanner, UPDATE_CHECK_DELAY_MS } from "./update-banner.tsx";
export { checkForUpdate, installUpdate, setRecordingActive, useRecordingActivityMirror, type AvailableUpdate } from "./updater.ts";
export { type DownloadProgress } from "./update-progress.ts";
