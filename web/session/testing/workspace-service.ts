/// <reference types="node" />
// Test support: the fake Vantrel service in the test process, with the API client pointed at it
// and a user signed in, so the session modules run their real requests against it.
import { setApiBaseUrl } from "../../app/api/client.ts";
import { useAuthStore } from "../../app/auth/auth-store.ts";
import { saveTokens } from "../../app/auth/token-storage.ts";
import type { UserRecord } from "../../app/records/user.ts";
import { startFakeService, type FakeService } from "../../../testing/fake-service/index.ts";
import { WORKSPACE_SESSIONS, WORKSPACE_USERS } from "../../../testing/fake-service/features/uploads.ts";

export { WORKSPACE_SESSIONS, WORKSPACE_USERS, type FakeService };

export async function startWorkspaceService(): Promise<FakeService> {
  const service = await startFakeService();
  setApiBaseUrl(service.apiBaseUrl);
  return service;
}

/** Signs `userId` in (tokens remembered, auth store set); answers the user record. */
export async function signInAs(service: FakeService, userId: string = WORKSPACE_USERS.reader.id): Promise<UserRecord> {
  const user = service.state.findUser(userId) as unknown as UserRecord;
  await saveTokens(service.state.issueTokens(userId), true);
  useAuthStore.setState({ user, accessToken: "signed-in", isAuthenticated: true, isInitialising: false });
  return user;
}

/** The paths of the API requests so far, with their queries. */
export const requestedPaths = (service: FakeService): string[] => service.requests().map((request) => request.url);
