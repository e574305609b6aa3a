// The fake service's library data: orders of every status class, and the generated large library.
import { SEED_USERS } from "../../../testing/fake-service/index.ts";
import { test } from "../support/fixtures.ts";
import { expect } from "./support.ts";

async function post(url: string, body: unknown) {
  const response = await fetch(url, { method: "POST", headers: { "Content-Type": "application/json" }, body: JSON.stringify(body) });
  return { status: response.status, body: (await response.json()) as { data: unknown; message?: string } };
}

test("orders list the student's seeded orders; the large library is deterministic and checked", async ({ fakeService }) => {
  const tokens = fakeService.state.issueTokens(SEED_USERS.student.id);
  const orders = await fetch(`${fakeService.apiBaseUrl}/self/orders`, { headers: { Authorization: `Bearer ${tokens.accessToken}` } }).then((response) => response.json());
  expect(orders.data.map((order: { sessionId: string; orderType: string; orderStatus: string }) => [order.sessionId, order.orderType, order.orderStatus])).toEqual([
    ["session-1", "pro-notes", "completed"],
    ["session-2", "pro-notes", "pending-task-creation"],
    ["session-3", "pro-notes", "task-cancelled--media-quality"],
  ]);

  const made = await post(`${fakeService.origin}/__control/large-library`, { email: SEED_USERS.student.email, sessions: 40, folders: 20 });
  expect(made.body.data).toEqual({ sessions: 40, folders: 20, archivedSessions: 4, archivedFolders: 1, sessionsInFolders: 10 });
  const titles = fakeService.state.sessions.filter((session) => session.id.startsWith("large-session-")).map((session) => session.title);
  expect(titles.slice(0, 3)).toEqual(["Algebra Lecture 0001", "Biology Seminar 0002", "Chemistry Tutorial 0003"]);
  expect((await post(`${fakeService.origin}/__control/large-library`, { email: SEED_USERS.student.email, sessions: -1 })).status).toBe(400);
  expect((await post(`${fakeService.origin}/__control/large-library`, { email: "nobody@vantrel.test" })).status).toBe(404);
});
