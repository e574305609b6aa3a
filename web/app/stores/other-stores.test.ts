import { describe, expect, it, vi } from "vitest";
import { useOnboardingStore } from "./onboarding-store.ts";

vi.mock("../core/logger.ts", () => import("../services/testing/captured-log.ts"));

describe("OnboardingStore", () => {
  it("reset restarts the tour while clear stops it; clean-ups run once even when one fails", () => {
    const tour = () => useOnboardingStore.getState();
    const cleanup = vi.fn();
    tour().registerCleanup(() => {
      throw new Error("broken");
    });
    tour().registerCleanup(cleanup);
    tour().finish();
    expect(tour()).toMatchObject({ running: false, completed: true });
    expect(JSON.parse(localStorage.getItem("vt-onboarding")!)).toEqual({ state: { completed: true }, version: 0 });
    tour().reset();
    expect(tour()).toMatchObject({ running: true, completed: false, stepIndex: 0 });
    tour().back();
    expect(tour().stepIndex).toBe(0);
    tour().clear();
    expect(tour()).toMatchObject({ running: false, completed: false });
    expect(cleanup).toHaveBeenCalledTimes(1);
  });
});
