// Test support: a stand-in for the logger module that records every record, whatever the
// build's threshold, so tests can check the English log lines.
//   vi.mock("../core/logger.ts", () => import("../services/testing/captured-log.ts"));
import type { Logger } from "../../core/logger.ts";

export interface CapturedRecord {
  level: "debug" | "info" | "warn" | "error";
  name: string;
  message: string;
  data?: unknown;
}

export const capturedLogs: CapturedRecord[] = [];

export function createLogger(name: string): Logger {
  const write = (level: CapturedRecord["level"]) => (message: string, data?: unknown) => void capturedLogs.push({ level, name, message, data });
  return { debug: write("debug"), info: write("info"), warn: write("warn"), error: write("error") };
}

/** The messages logged at a level, in order. */
export const messagesAt = (level: CapturedRecord["level"]): string[] => capturedLogs.filter((record) => record.level === level).map((record) => record.message);
