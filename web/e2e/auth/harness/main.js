// A page that loads the sign-in modules as the app does and hands them to the browser tests
// (plain JavaScript: the e2e type check does not see the app's build-time types).
import { createElement } from "react";
import { createRoot } from "react-dom/client";
import * as api from "../../../app/api/client.ts";
import * as authApi from "../../../app/auth/auth-api.ts";
import { useAuthStore, waitForAuthInitialisation } from "../../../app/auth/auth-store.ts";
import { createDataOwnerCheck } from "../../../app/auth/data-owner.ts";
import * as tokenStorage from "../../../app/auth/token-storage.ts";
import { appConfig } from "../../../app/core/app-config.ts";
import { useUploadRecoveryStore } from "../../../app/services/recovery-index.ts";
import { useRecordingActivityStore } from "../../../app/services/recording-activity.ts";
import { clearUserData } from "../../../app/wipe/clear-user-data.ts";
import { useLogoutGuard } from "../../../app/wipe/logout-guard.tsx";

api.setApiBaseUrl(appConfig.apiBaseUrl);

let signOuts = 0;
const signedInUserId = () => useAuthStore.getState().user?.id ?? null;
function SignOutButton() {
  const { requestLogout, dialog } = useLogoutGuard(async (options) => {
    signOuts += 1;
    await useAuthStore.getState().logout(options);
  }, signedInUserId);
  return createElement("main", { id: "main-content", tabIndex: -1 }, createElement("button", { type: "button", onClick: requestLogout }, "Sign out"), dialog);
}

const ownerCheck = createDataOwnerCheck(() => {});

window.__vtAuth = {
  api,
  authApi,
  tokenStorage,
  auth: useAuthStore,
  waitForAuthInitialisation,
  recovery: useUploadRecoveryStore,
  recordingActivity: useRecordingActivityStore,
  /** Runs the wipe and waits for its tails. */
  wipe: (options) => clearUserData(options).done,
  ownerCheck: (userId) => ownerCheck.run(userId, false, () => false),
  signOuts: () => signOuts,
  mountGuard: () => createRoot(document.getElementById("root")).render(createElement(SignOutButton)),
};
document.documentElement.dataset.harness = "ready";
