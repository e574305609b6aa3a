import { act, renderHook } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { loginWithMagicLink } from "../auth/auth-api.ts";
import { useAuthStore } from "../auth/auth-store.ts";
import type { UserRecord } from "../records/user.ts";
import { installStubHost, removeStubHost } from "../desktop/testing/stub-host.ts";
import { capturedLogs, messagesAt } from "../services/testing/captured-log.ts";
import { forgetHandledDeepLinks, handleDeepLink, type DeepLinkDeps } from "./handle-deep-link.ts";
import { buildMagicLinkDeepLink, buildSessionDeepLink, parseDeepLink } from "./parse-deep-link.ts";
import { useDeepLinkHandler } from "./use-deep-link-handler.ts";

vi.mock("../core/logger.ts", () => import("../services/testing/captured-log.ts"));
vi.mock("../auth/auth-api.ts", () => ({ loginWithMagicLink: vi.fn(), revokeSession: vi.fn() }));

const user = { id: "user-1", role: "student" } as UserRecord;

beforeEach(() => {
  forgetHandledDeepLinks();
  capturedLogs.length = 0;
  vi.mocked(loginWithMagicLink).mockReset();
  useAuthStore.setState({ user: null, accessToken: null, isAuthenticated: false, isInitialising: false });
});
afterEach(removeStubHost);

describe("parseDeepLink", () => {
  it.each([
    ["vantrel://session/abc", { type: "session", sessionId: "abc" }],
    ["vantrel://session/abc/notes", { type: "session", sessionId: "abc" }],
    ["vantrel://auth/magic?token=k%2B1", { type: "magic-link", token: "k+1" }],
    ["vantrel://auth/stripe-return?payment_intent=pi_1&redirect_status=succeeded", { type: "stripe-return", paymentIntentId: "pi_1", redirectStatus: "succeeded" }],
    ["vantrel://auth/stripe-return", { type: "stripe-return", paymentIntentId: null, redirectStatus: null }],
    ["vantrel://session/", { type: "unknown", url: "vantrel://session/" }],
    ["vantrel://auth/magic", { type: "unknown", url: "vantrel://auth/magic" }],
    ["vantrel://auth/other?token=x", { type: "unknown", url: "vantrel://auth/other?token=x" }],
    ["https://session/abc", { type: "unknown", url: "https://session/abc" }],
    ["not a url", { type: "unknown", url: "not a url" }],
  ])("%s", (url, expected) => {
    expect(parseDeepLink(url)).toEqual(expected);
  });

  it("builds the two link forms", () => {
    expect(buildSessionDeepLink("abc")).toBe("vantrel://session/abc");
    expect(parseDeepLink(buildMagicLinkDeepLink("a b&c"))).toEqual({ type: "magic-link", token: "a b&c" });
  });
});

function fakeDeps() {
  const notices: [string, string][] = [];
  const paths: string[] = [];
  const deps: DeepLinkDeps = {
    navigate: (path) => void paths.push(path),
    notify: {
      info: (text) => void notices.push(["info", text]),
      success: (text) => void notices.push(["success", text]),
      error: (text) => void notices.push(["error", text]),
    },
    translate: (key) => key,
    isSignedIn: () => useAuthStore.getState().isAuthenticated,
    loginWithMagicLink: vi.mocked(loginWithMagicLink),
    setAuth: (signedIn, token) => useAuthStore.setState({ user: signedIn, accessToken: token, isAuthenticated: true }),
  };
  return { deps, notices, paths };
}
const received = (url: string) => ({ url, link: parseDeepLink(url) });
const signIn = () => useAuthStore.setState({ user, accessToken: "a", isAuthenticated: true });
const signOut = () => useAuthStore.setState({ user: null, accessToken: null, isAuthenticated: false });

describe("handleDeepLink", () => {
  it("a session link while signed out asks for a sign-in, then opens the session once after it", async () => {
    const { deps, notices, paths } = fakeDeps();
    const link = received("vantrel://session/a%2Fb");
    await handleDeepLink(link, "current", deps);
    expect(notices).toEqual([["info", "toast.loginToOpenSession"]]);
    signIn();
    await handleDeepLink(link, "current", deps);
    signOut();
    await handleDeepLink(link, "current", deps);
    expect(paths).toEqual(["/", "/session/a%2Fb"]);
  });

  it("redeems a magic link once: not again when the current link is read after a sign-out", async () => {
    const { deps, notices, paths } = fakeDeps();
    vi.mocked(loginWithMagicLink).mockResolvedValue({ self: user, accessToken: "new" } as never);
    const link = received("vantrel://auth/magic?token=key-1");
    await handleDeepLink(link, "current", deps);
    expect(useAuthStore.getState()).toMatchObject({ isAuthenticated: true, accessToken: "new" });
    signOut();
    await handleDeepLink(link, "current", deps);
    expect(loginWithMagicLink).toHaveBeenCalledTimes(1);
    expect(loginWithMagicLink).toHaveBeenCalledWith("key-1");
    expect(notices).toEqual([["success", "toast.welcomeBack"]]);
    expect(paths).toEqual(["/dashboard"]);
  });

  it("does not redeem a magic link that arrives while a user is signed in", async () => {
    const { deps, paths } = fakeDeps();
    signIn();
    await handleDeepLink(received("vantrel://auth/magic?token=other-account"), "event", deps);
    expect(loginWithMagicLink).not.toHaveBeenCalled();
    expect(useAuthStore.getState().user).toBe(user);
    expect(paths).toEqual(["/dashboard"]);
    expect(messagesAt("warn")).toEqual(["Ignoring a magic link that arrived while a user is signed in"]);
  });

  it("a failed magic link shows the failure and goes to the sign-in page", async () => {
    const { deps, notices, paths } = fakeDeps();
    vi.mocked(loginWithMagicLink).mockRejectedValue(new Error("expired"));
    await handleDeepLink(received("vantrel://auth/magic?token=old"), "event", deps);
    expect(notices).toEqual([["error", "toast.magicLinkFailed"]]);
    expect(paths).toEqual(["/login"]);
    expect(messagesAt("warn")).toEqual(["Magic link login failed"]);
  });

  it.each([
    ["succeeded", ["success", "toast.paymentConfirmed"], false, "/"],
    ["failed", ["error", "toast.paymentFailed"], true, "/dashboard"],
    [null, ["info", "toast.paymentProcessing"], true, "/dashboard"],
  ] as const)("a payment return with status %s toasts once", async (status, notice, signedIn, path) => {
    if (signedIn) signIn();
    const { deps, notices, paths } = fakeDeps();
    const link = received(`vantrel://auth/stripe-return?payment_intent=pi_1${status ? `&redirect_status=${status}` : ""}`);
    await handleDeepLink(link, "current", deps);
    await handleDeepLink(link, "current", deps);
    expect(notices).toEqual([notice]);
    expect(paths).toEqual([path]);
  });

  it("logs an unknown link with its secrets hidden and does nothing else", async () => {
    const { deps, notices, paths } = fakeDeps();
    await handleDeepLink(received("vantrel://auth/other?token=s3cret"), "event", deps);
    expect(messagesAt("warn")).toEqual(["Received deep link with unknown shape: vantrel://auth/other?token=[redacted]"]);
    expect([notices, paths]).toEqual([[], []]);
  });
});

describe("useDeepLinkHandler", () => {
  const settle = () => act(async () => {});

  it("in the main window handles the current link and every link of an event, in order", async () => {
    const host = installStubHost({ "plugin:deep-link|get_current": () => ["vantrel://auth/stripe-return?redirect_status=succeeded"] });
    signIn();
    const paths: string[] = [];
    const notify = { info: vi.fn(), success: vi.fn(), error: vi.fn() };
    const { unmount } = renderHook(() => useDeepLinkHandler({ navigate: (path) => void paths.push(path), notify }));
    await settle();
    host.emit("deep-link://new-url", ["vantrel://session/one", "vantrel://session/two"]);
    await settle();
    expect(paths).toEqual(["/dashboard", "/session/one", "/session/two"]);
    expect(notify.success).toHaveBeenCalledWith("Payment confirmed");
    expect(messagesAt("info")).toContain("Received deep link: vantrel://session/one -> session");
    unmount();
    expect(host.listenerCount("deep-link://new-url")).toBe(0);
  });

  it("re-reads the current link when the sign-in changes", async () => {
    installStubHost({ "plugin:deep-link|get_current": () => ["vantrel://session/abc"] });
    const paths: string[] = [];
    const notify = { info: vi.fn(), success: vi.fn(), error: vi.fn() };
    renderHook(() => useDeepLinkHandler({ navigate: (path) => void paths.push(path), notify }));
    await settle();
    expect(notify.info).toHaveBeenCalledWith("Log in to open the shared session");
    await act(async () => signIn());
    await settle();
    expect(paths).toEqual(["/", "/session/abc"]);
  });

  it("a pop-out window ignores deep links", async () => {
    const host = installStubHost({ "plugin:deep-link|get_current": () => ["vantrel://session/abc"] }, "panel-x");
    const navigate = vi.fn();
    renderHook(() => useDeepLinkHandler({ navigate, notify: { info: vi.fn(), success: vi.fn(), error: vi.fn() } }));
    host.emit("deep-link://new-url", ["vantrel://session/abc"]);
    await settle();
    expect(navigate).not.toHaveBeenCalled();
    expect(host.calls).toEqual([]);
  });

  it("a failing current-link read is only a warning", async () => {
    installStubHost({});
    const navigate = vi.fn();
    renderHook(() => useDeepLinkHandler({ navigate }));
    await settle();
    expect(messagesAt("warn")).toContain("Failed to read initial deep link");
    expect(navigate).not.toHaveBeenCalled();
  });
});
