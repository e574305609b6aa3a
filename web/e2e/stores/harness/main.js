// A page that loads the stores, requests and desktop bridges as the app does and hands them to
// the browser tests; `mountRoot()` runs the root hooks (zoom, deep links) with recorded
// navigation and toasts, since the router and the toaster come with the app's pages.
import { createElement, useEffect } from "react";
import { createRoot } from "react-dom/client";
import * as api from "../../../app/api/client.ts";
import { useAuthStore } from "../../../app/auth/auth-store.ts";
import { appConfig } from "../../../app/core/app-config.ts";
import * as bridges from "../../../app/bridges/index.ts";
import { useDeepLinkHandler } from "../../../app/deep-links/use-deep-link-handler.ts";
import * as sessions from "../../../app/sessions/index.ts";
import { useSessionStore } from "../../../app/sessions/session-store.ts";
import * as sharedStores from "../../../app/stores/index.ts";
import { clearUserData } from "../../../app/wipe/clear-user-data.ts";
import { useFolderStore } from "../../../library/folders/folder-store.ts";
import * as folders from "../../../library/folders/index.ts";
import { useNoteTakerStore } from "../../../library/note-taker/note-taker-store.ts";

api.setApiBaseUrl(appConfig.apiBaseUrl);

// The stores by name, wherever their feature keeps them.
const stores = { ...sharedStores, useSessionStore, useFolderStore, useNoteTakerStore };

const paths = [];
const notices = [];
const record = (kind) => (text) => notices.push([kind, text]);
const notify = { info: record("info"), success: record("success"), error: record("error") };
const navigate = (path) => paths.push(path);

function Root({ onMounted }) {
  bridges.useZoom();
  useDeepLinkHandler({ navigate, notify });
  // Effects run in order, so this one runs once the hooks above have added their listeners.
  useEffect(onMounted, []);
  return createElement("main", { id: "main-content" }, "harness");
}

window.__vtStores = {
  api,
  auth: useAuthStore,
  bridges,
  sessions,
  stores,
  folders,
  paths,
  notices,
  wipe: () => clearUserData().done,
  // Resolves once the root's listeners are in place: a key pressed sooner would go unanswered.
  mountRoot: () =>
    new Promise((resolve) => createRoot(document.getElementById("root")).render(createElement(Root, { onMounted: () => resolve() }))),
};
document.documentElement.dataset.harness = "ready";
