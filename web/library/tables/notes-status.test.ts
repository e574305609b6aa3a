import { describe, expect, it } from "vitest";
import { notesStatusMap, notesStatusOf } from "./notes-status.ts";

describe("notes status", () => {
  it.each([
    ["pending-task-creation", "requested"],
    ["pending-completion", "requested"],
    ["assigned", "in-progress"],
    ["task-in-progress", "in-progress"],
    ["in-review", "in-progress"],
    ["completed", "done"],
    ["canceled", "error"],
    ["task-cancelled--no-discussion", "error"],
    ["pending-payment", "none"],
    ["toString", "none"],
  ])("%s is %s", (status, expected) => {
    expect(notesStatusOf(status)).toBe(expected);
  });

  it("the first order decides, but a later one replaces an error by a non-error and none by anything", () => {
    const order = (sessionId: string | null, orderStatus: string, orderType = "pro-notes") => ({ sessionId, orderStatus, orderType });
    const map = notesStatusMap([
      order("kept", "assigned"),
      order("kept", "completed"),
      order("recovered", "order-cancelled"),
      order("recovered", "task-cancelled"),
      order("recovered", "pending-completion"),
      order("filled", "pending-payment"),
      order("filled", "order-cancelled"),
      order("other-type", "completed", "transcript"),
      order(null, "completed"),
    ]);
    expect(Object.fromEntries(map)).toEqual({ kept: "in-progress", recovered: "requested", filled: "error" });
  });
});
