import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { capturedLogs, messagesAt } from "../services/testing/captured-log.ts";
import type { TokenSet } from "../records/tokens.ts";
import { ApiError } from "./api-error.ts";
import { resetAuthFailure } from "./auth-failure.ts";
import { apiBlobPost, apiJson, apiStreamPost, onAuthFailure, setApiBaseUrl } from "./client.ts";
import { clearStoredSignIn, loadTokens, saveTokens, setTokenSource } from "./token-source.ts";

vi.mock("../core/logger.ts", () => import("../services/testing/captured-log.ts"));

const FUTURE = "2099-01-01T00:00:00.000Z";
const tokens = (suffix: string) => ({ accessToken: `access-${suffix}`, accessTokenExpiresAt: FUTURE, refreshToken: `refresh-${suffix}`, refreshTokenExpiresAt: FUTURE });

// The sign-in's token storage as the client sees it: one set, and the counter a sign-out moves.
let stored: TokenSet | null = null;
let generation = 0;
setTokenSource({
  loadTokens: async () => stored,
  saveTokens: async (next) => void (stored = next),
  tokensRemembered: () => true,
  getAuthGeneration: () => generation,
  clearStoredSignIn: async () => {
    generation += 1;
    stored = null;
  },
});

type Handler = (path: string, init: RequestInit) => Response | Promise<Response>;
const json = (status: number, body: unknown) => new Response(JSON.stringify(body), { status, headers: { "Content-Type": "application/json" } });
const bearer = (init: RequestInit) => (init.headers as Record<string, string>).Authorization ?? null;

let calls: { path: string; authorization: string | null }[];
const disposers: (() => void)[] = [];
const listen = (listener: () => void) => disposers.push(onAuthFailure(listener));
function serve(handler: Handler) {
  vi.stubGlobal("fetch", (url: string, init: RequestInit) => {
    const path = url.slice("http://api.test".length);
    calls.push({ path, authorization: bearer(init) });
    return Promise.resolve(handler(path, init));
  });
}
const renewed = () => json(200, { status: "success", data: tokens("new") });

beforeEach(async () => {
  setApiBaseUrl("http://api.test");
  calls = [];
  capturedLogs.length = 0;
  stored = null;
  resetAuthFailure();
});
afterEach(() => {
  vi.useRealTimers();
  disposers.splice(0).forEach((dispose) => dispose());
});

describe("a rejected token", () => {
  it("gets one renewal and one retry whose body the caller receives", async () => {
    await saveTokens(tokens("old"), true);
    serve((path, init) => {
      if (path === "/auth/refresh") return renewed();
      return bearer(init) === "Bearer access-new" ? json(200, { status: "success", data: "retried" }) : json(401, { message: "expired" });
    });
    await expect(apiJson("/self")).resolves.toEqual({ status: "success", data: "retried" });
    expect(calls.map((call) => call.path)).toEqual(["/self", "/auth/refresh", "/self"]);
    expect((await loadTokens())?.accessToken).toBe("access-new");
  });

  it("rejected again after the renewal ends the sign-in once, however many requests fail", async () => {
    await saveTokens(tokens("old"), true);
    const listener = vi.fn();
    const throwing = vi.fn(() => {
      throw new Error("listener broke");
    });
    listen(throwing);
    listen(listener);
    serve((path) => (path === "/auth/refresh" ? renewed() : json(401, null)));

    const failures = await Promise.allSettled([apiJson("/a"), apiJson("/b")]);
    expect(failures.map((result) => (result.status === "rejected" ? (result.reason as ApiError).status : null))).toEqual([401, 401]);
    expect(await loadTokens()).toBeNull();
    expect(throwing).toHaveBeenCalledTimes(1);
    expect(listener).toHaveBeenCalledTimes(1);
    expect(messagesAt("warn")).toContain("Authenticated request rejected after refresh; forcing logout");
    expect(messagesAt("warn")).toContain("Auth-failure listener threw");
  });

  it("that arrives after a sign-out is only logged: no renewal, no clearing, no listener", async () => {
    await saveTokens(tokens("old"), true);
    let answer401!: () => void;
    const listener = vi.fn();
    listen(listener);
    serve((path) => (path === "/auth/refresh" ? renewed() : new Promise<Response>((resolve) => (answer401 = () => resolve(json(401, null))))));

    const request = apiJson("/self").catch((error: unknown) => error);
    await vi.waitFor(() => expect(calls).toHaveLength(1));
    await clearStoredSignIn();
    await saveTokens(tokens("next-user"), true);
    answer401();

    expect(await request).toMatchObject({ name: "ApiError", status: 401 });
    expect(messagesAt("warn")).toContain("Ignoring a 401 from a request issued before the session ended");
    expect(listener).not.toHaveBeenCalled();
    expect(calls.map((call) => call.path)).toEqual(["/self"]);
    expect((await loadTokens())?.accessToken).toBe("access-next-user");
  });
});

describe("a service that keeps only the newest token valid", () => {
  function rotatingService(answer401After: (index: number) => number) {
    let generation = 0;
    let sent = 0;
    serve((path, init) => {
      if (path === "/auth/refresh") {
        const { refreshToken } = JSON.parse(init.body as string) as { refreshToken: string };
        if (refreshToken !== `refresh-${generation === 0 ? "old" : generation}`) return json(401, null);
        generation += 1;
        return json(200, { status: "success", data: tokens(String(generation)) });
      }
      const current = `Bearer access-${generation === 0 ? "old" : generation}`;
      if (bearer(init) === current && generation > 0) return json(200, { status: "success", data: path });
      const delay = answer401After(sent++);
      return new Promise<Response>((resolve) => setTimeout(() => resolve(json(401, null)), delay));
    });
  }

  it("renews once for five requests whose 401s arrive 20 ms apart, and all five succeed", async () => {
    vi.useFakeTimers({ toFake: ["setTimeout"] });
    await saveTokens(tokens("old"), true);
    const listener = vi.fn();
    listen(listener);
    rotatingService((index) => 20 * (index + 1));

    const requests = Promise.allSettled(["/a", "/b", "/c", "/d", "/e"].map((path) => apiJson(path)));
    for (let step = 0; step < 5; step += 1) await vi.advanceTimersByTimeAsync(20);
    const results = await requests;

    expect(results.map((result) => (result.status === "fulfilled" ? result.value : result.reason))).toEqual(
      ["/a", "/b", "/c", "/d", "/e"].map((path) => ({ status: "success", data: path })),
    );
    expect(calls.filter((call) => call.path === "/auth/refresh")).toHaveLength(1);
    expect(listener).not.toHaveBeenCalled();
  });
  it("never resends a stored token that is itself expired", async () => {
    await saveTokens({ ...tokens("old"), accessTokenExpiresAt: "2000-01-01T00:00:00.000Z" }, true);
    serve((path, init) => (path === "/auth/refresh" ? json(401, null) : bearer(init) ? json(200, { status: "success", data: "accepted" }) : json(401, null)));
    await expect(apiJson("/self")).rejects.toMatchObject({ status: 401 });
    expect(calls.filter((call) => call.path === "/self")).toEqual([{ path: "/self", authorization: null }]);
  });
});

describe("a renewal the service cannot answer after a 401", () => {
  it.each([
    ["a network failure", () => Promise.reject(new TypeError("Failed to fetch"))],
    ["a 503", () => Promise.resolve(json(503, { message: "down" }))],
  ])("after %s the caller gets its request's 401 and the sign-in stays", async (_name, refresh) => {
    await saveTokens(tokens("old"), true);
    const listener = vi.fn();
    listen(listener);
    serve((path) => (path === "/auth/refresh" ? refresh() : json(401, { message: "expired" })));

    await expect(apiJson("/self")).rejects.toMatchObject({ name: "ApiError", status: 401, body: { message: "expired" } });
    expect(listener).not.toHaveBeenCalled();
    expect((await loadTokens())?.refreshToken).toBe("refresh-old");
  });
});

describe("a refresh answer", () => {
  it.each(["accessToken", "accessTokenExpiresAt", "refreshToken", "refreshTokenExpiresAt"])("with an empty %s is refused and ends the sign-in", async (field) => {
    await saveTokens(tokens("old"), true);
    const listener = vi.fn();
    listen(listener);
    serve((path) => (path === "/auth/refresh" ? json(200, { status: "success", data: { ...tokens("new"), [field]: "" } }) : json(401, null)));

    await expect(apiJson("/self")).rejects.toMatchObject({ status: 401 });
    expect(messagesAt("warn")).toContain("Silent token refresh returned an unexpected shape");
    expect(listener).toHaveBeenCalledTimes(1);
    expect(await loadTokens()).toBeNull();
  });
});

describe("a renewal that finishes after a sign-out", () => {
  it("stores nothing", async () => {
    await saveTokens({ ...tokens("old"), accessTokenExpiresAt: "2000-01-01T00:00:00.000Z" }, true);
    let answerRefresh!: () => void;
    serve((path) => (path === "/auth/refresh" ? new Promise<Response>((resolve) => (answerRefresh = () => resolve(renewed()))) : json(401, null)));

    const request = apiJson("/self").catch((error: unknown) => error);
    await vi.waitFor(() => expect(calls).toHaveLength(1));
    await clearStoredSignIn();
    answerRefresh();
    await request;
    expect(messagesAt("warn")).toContain("Discarding refreshed tokens: the session ended while the refresh was in flight");
    expect(await loadTokens()).toBeNull();
  });
});

describe("apiJson", () => {
  it.each([
    ["204 gives nothing", new Response(null, { status: 204 }), { value: undefined }],
    ["200 with an empty body fails", new Response("", { status: 200 }), { failed: true }],
  ])("%s", async (_name, response, expected) => {
    serve(() => response);
    const outcome = await apiJson("/x", { authenticated: false }).then(
      (value) => ({ value }),
      () => ({ failed: true }),
    );
    expect(outcome).toEqual(expected);
  });

  it("logs failures with the path redacted, except expected statuses", async () => {
    serve(() => new Response("not json", { status: 403 }));
    const path = "/self/x/aaaaaaaa.bbbbbbbb.cccccccc/y?token=abc&page=2";
    await expect(apiJson(path, { authenticated: false })).rejects.toMatchObject({ status: 403, body: null });
    await expect(apiJson("/podium", { authenticated: false, expectedStatuses: [403] })).rejects.toBeInstanceOf(ApiError);
    expect(messagesAt("error")).toEqual(["GET /self/x/[redacted]/y?token=[redacted]&page=2 failed with 403"]);
    expect(messagesAt("warn")).toContain("Failed to parse error response body as JSON");
  });

  it("sends JSON bodies with their content type and no token when signed out", async () => {
    let seen: RequestInit | undefined;
    serve((_path, init) => {
      seen = init;
      return json(200, {});
    });
    await apiJson("/x", { method: "PUT", body: { a: 1 } });
    expect(seen).toMatchObject({ method: "PUT", body: '{"a":1}', headers: { "Content-Type": "application/json" } });
    expect(bearer(seen!)).toBeNull();
  });
});

describe("apiStreamPost", () => {
  function streamOf(chunks: { at: number; text: string }[]) {
    const encoder = new TextEncoder();
    let index = 0;
    const reader = {
      read: async () => {
        const chunk = chunks[index++];
        if (!chunk) return { done: true, value: undefined };
        vi.setSystemTime(chunk.at);
        return { done: false, value: encoder.encode(chunk.text) };
      },
    };
    return { status: 200, body: { getReader: () => reader } } as unknown as Response;
  }

  it.each([
    ["three chunks within 100 ms: at the first chunk and at the end", [0, 40, 90], ["a", "abc"]],
    ["chunks 150 ms apart: at every chunk, nothing more at the end", [0, 150, 300], ["a", "ab", "abc"]],
  ])("%s", async (_name, times, expected) => {
    vi.useFakeTimers({ toFake: ["Date"] });
    serve(() => streamOf(times.map((at, index) => ({ at: 1_000 + at, text: "abc"[index]! }))));
    const seen: string[] = [];
    await expect(apiStreamPost("/ai", { q: 1 }, (text) => seen.push(text))).resolves.toBe("abc");
    expect(seen).toEqual(expected);
  });

  it("fails without a readable body", async () => {
    serve(() => ({ status: 200, body: null }) as unknown as Response);
    await expect(apiStreamPost("/ai", {}, () => {})).rejects.toMatchObject({ status: 200, body: null });
    expect(messagesAt("error")).toEqual(["POST /ai (stream) returned no response body"]);
  });
});

describe("apiBlobPost", () => {
  it("posts the raw body with its type and the bearer, renews on 401, and answers a blob", async () => {
    await saveTokens(tokens("old"), true);
    const seen: RequestInit[] = [];
    serve((path, init) => {
      if (path === "/auth/refresh") return renewed();
      seen.push(init);
      return bearer(init) === "Bearer access-new" ? new Response("<p>notes</p>", { status: 200 }) : json(401, null);
    });
    const body = new Blob(["docx"]);
    const blob = await apiBlobPost("/convert", body, "application/vnd.openxmlformats-officedocument.wordprocessingml.document");
    expect(await blob.text()).toBe("<p>notes</p>");
    expect(seen.map((init) => [bearer(init), (init.headers as Record<string, string>)["Content-Type"], init.body === body])).toEqual([
      ["Bearer access-old", "application/vnd.openxmlformats-officedocument.wordprocessingml.document", true],
      ["Bearer access-new", "application/vnd.openxmlformats-officedocument.wordprocessingml.document", true],
    ]);
  });

  it("turns a failure into ApiError with the blob log line", async () => {
    serve(() => new Response("oops", { status: 500 }));
    await expect(apiBlobPost("/convert", new Blob([]), "text/plain")).rejects.toMatchObject({ name: "ApiError", status: 500, body: null });
    expect(messagesAt("error")).toEqual(["POST /convert (blob) failed with 500"]);
    expect(messagesAt("warn")).toContain("Failed to parse blob error response as JSON");
  });
});
