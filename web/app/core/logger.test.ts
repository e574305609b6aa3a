import { afterEach, describe, expect, it, vi } from "vitest";
import { createLogger, formatLogTime, makeLogger, LOG_THRESHOLD } from "./logger.ts";

function fakeConsole() {
  return { log: vi.fn(), info: vi.fn(), warn: vi.fn(), error: vi.fn() };
}

describe("createLogger with the build threshold", () => {
  afterEach(() => vi.useRealTimers());

  it("ships with the threshold error", () => {
    expect(LOG_THRESHOLD).toBe("error");
  });

  it("writes nothing for debug, info and warn records", () => {
    const spies = [vi.spyOn(console, "log"), vi.spyOn(console, "info"), vi.spyOn(console, "warn"), vi.spyOn(console, "debug"), vi.spyOn(console, "error")];
    const log = createLogger("LogoutGuard");
    log.debug("d");
    log.info("i");
    log.warn("w", { some: "data" });
    for (const spy of spies) expect(spy).not.toHaveBeenCalled();
  });

  it("writes one console.error with the UTC time to the millisecond, the level and the name", () => {
    vi.useFakeTimers();
    vi.setSystemTime(new Date("2025-03-04T14:03:07.412Z"));
    const error = vi.spyOn(console, "error").mockImplementation(() => {});
    createLogger("LogoutGuard").error("Sign-out failed");
    expect(error).toHaveBeenCalledTimes(1);
    const args = error.mock.calls[0]!;
    expect(args[0]).toBe("%c[14:03:07.412] [ERROR] [LogoutGuard]");
    expect(String(args[0]).startsWith("%c[")).toBe(true);
    expect(args[1]).toBe("color: #dc3545; font-weight: bold");
    expect(args[2]).toBe("Sign-out failed");
  });

  it("passes three arguments without data and four with data, even null", () => {
    const error = vi.spyOn(console, "error").mockImplementation(() => {});
    const log = createLogger("HTTP");
    log.error("no data");
    log.error("null data", null);
    const cause = new Error("boom");
    log.error("an error", cause);
    expect(error.mock.calls[0]).toHaveLength(3);
    expect(error.mock.calls[1]).toHaveLength(4);
    expect(error.mock.calls[1]![3]).toBeNull();
    expect(error.mock.calls[2]![3]).toBe(cause);
  });

  it("keeps formatting directives of the message out of the styled prefix", () => {
    const error = vi.spyOn(console, "error").mockImplementation(() => {});
    createLogger("HTTP").error("100%c done %s");
    expect(error.mock.calls[0]![2]).toBe("100%c done %s");
  });

  it("redacts token-shaped path segments and secret query values in logged URLs", () => {
    const error = vi.spyOn(console, "error").mockImplementation(() => {});
    createLogger("HTTP").error("GET /self/x/aaaaaaaa.bbbbbbbb.cccccccc/y?token=abc&page=2 failed with 500");
    expect(error.mock.calls[0]![2]).toBe("GET /self/x/[redacted]/y?token=[redacted]&page=2 failed with 500");
  });
});

describe("makeLogger with other thresholds", () => {
  it("sends debug records to console.log, not console.debug", () => {
    const sink = fakeConsole();
    const log = makeLogger("UploadQueue", { threshold: "debug", console: () => sink, now: () => new Date("2024-01-01T00:00:00.005Z") });
    log.debug("tick", 3);
    expect(sink.log).toHaveBeenCalledWith("%c[00:00:00.005] [DEBUG] [UploadQueue]", "color: #877594", "tick", 3);
  });

  it("uses the level's console method and style", () => {
    const sink = fakeConsole();
    const log = makeLogger("A", { threshold: "debug", console: () => sink, now: () => new Date(0) });
    log.info("i");
    log.warn("w");
    log.error("e");
    expect(sink.info).toHaveBeenCalledWith("%c[00:00:00.000] [INFO] [A]", "color: #b493cd", "i");
    expect(sink.warn).toHaveBeenCalledWith("%c[00:00:00.000] [WARN] [A]", "color: #f59e0b", "w");
    expect(sink.error).toHaveBeenCalledWith("%c[00:00:00.000] [ERROR] [A]", "color: #dc3545; font-weight: bold", "e");
  });

  it("writes nothing at all with the threshold silent", () => {
    const sink = fakeConsole();
    const log = makeLogger("A", { threshold: "silent", console: () => sink });
    log.error("e");
    expect(sink.error).not.toHaveBeenCalled();
  });

  it("formats the time as characters 12 to 23 of the ISO text", () => {
    expect(formatLogTime(new Date("1999-12-31T23:59:59.999Z"))).toBe("23:59:59.999");
  });
});
