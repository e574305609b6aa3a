// A page that loads the upload engine, the recovery cache and the native recording wrappers as
// the app does (with the sign-in's token storage), the recovery index and the staged bookmarks,
// and hands them to the browser tests.
import * as api from "../../../app/api/client.ts";
import "../../../app/auth/auth-store.ts";
import { appConfig } from "../../../app/core/app-config.ts";
import * as recordingFiles from "../../../app/services/recording-files.ts";
import * as cache from "../../../app/services/recovery-cache.ts";
import { useUploadRecoveryStore } from "../../../app/services/recovery-index.ts";
import * as stagedBookmarks from "../../../recording/staged-bookmarks.ts";
import * as upload from "../../../upload/index.ts";

api.setApiBaseUrl(appConfig.apiBaseUrl);

window.__vtUpload = { api, cache, recordingFiles, recovery: useUploadRecoveryStore, stagedBookmarks, upload };
document.documentElement.dataset.harness = "ready";
