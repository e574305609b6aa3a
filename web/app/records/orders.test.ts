import { describe, expect, it } from "vitest";
import { CANCELLED_ORDER_STATUSES, findProNotesOrderForNoteTaker, isLiveOrder, summariseOrders, type SessionOrder } from "./orders.ts";

function order(orderType: string, orderStatus: string, noteTakerId: string | null = null, id = "o"): SessionOrder {
  return { id, orderType, orderStatus, createdAt: "2025-01-01T00:00:00Z", noteTakerId };
}

describe("summariseOrders", () => {
  it.each([
    [[], "none"],
    [[order("pro-notes", "pending-payment")], "none"],
    [[order("pro-notes", "canceled")], "blocking"],
    [[order("pro-notes", "task-cancelled--duplicate")], "blocking"],
    [[order("pro-notes", "in-progress")], "blocking"],
    [[order("pro-notes", "completed")], "delivered"],
    [[order("other", "completed")], "blocking"],
    [[order("pro-notes", "pending-payment"), order("pro-notes", "completed")], "delivered"],
    [[order("pro-notes", "pending-payment"), order("pro-notes", "pending-payment")], "none"],
  ])("%o → %s", (orders, expected) => {
    expect(summariseOrders(orders)).toBe(expected);
  });
});

describe("isLiveOrder", () => {
  it("is false awaiting payment or cancelled, true otherwise", () => {
    expect(isLiveOrder(order("pro-notes", "pending-payment"))).toBe(false);
    for (const status of CANCELLED_ORDER_STATUSES) expect(isLiveOrder(order("pro-notes", status))).toBe(false);
    expect(CANCELLED_ORDER_STATUSES).toHaveLength(8);
    expect(isLiveOrder(order("pro-notes", "in-progress"))).toBe(true);
    expect(isLiveOrder(order("pro-notes", "completed"))).toBe(true);
  });
});

describe("findProNotesOrderForNoteTaker", () => {
  const orders = [order("other", "completed", "n1", "a"), order("pro-notes", "completed", "n2", "b"), order("pro-notes", "completed", "n1", "c"), order("pro-notes", "in-progress", "n1", "d")];
  it("finds the first professional-notes order of that note-taker", () => {
    expect(findProNotesOrderForNoteTaker(orders, "n1")?.id).toBe("c");
  });
  it("is null when none matches or no id is given", () => {
    expect(findProNotesOrderForNoteTaker(orders, "n9")).toBeNull();
    expect(findProNotesOrderForNoteTaker(orders, null)).toBeNull();
    expect(findProNotesOrderForNoteTaker(orders, undefined)).toBeNull();
  });
});
