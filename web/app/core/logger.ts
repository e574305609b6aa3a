// Named loggers of the web interface. Each module makes one logger when it loads:
//   const log = createLogger("UploadQueue");
// Records below the build's threshold ("error") are dropped without any output. A written record
// is one console call: "%c[HH:MM:SS.mmm] [LEVEL] [Name]", the level's style, the message and,
// only when given (even as null), the data. URLs in the message are redacted (redact-url.ts).

import { redactUrlsInText } from "./redact-url.ts";

export type LogLevel = "debug" | "info" | "warn" | "error";
export type LogThreshold = LogLevel | "silent";

export const LOG_LEVEL_RANK: Readonly<Record<LogThreshold, number>> = {
  debug: 0,
  info: 1,
  warn: 2,
  error: 3,
  silent: 4,
};

const CONSOLE_METHOD = {
  debug: "log",
  info: "info",
  warn: "warn",
  error: "error",
} as const satisfies Record<LogLevel, keyof Console>;

export const LOG_LEVEL_STYLE: Readonly<Record<LogLevel, string>> = {
  debug: "color: #877594",
  info: "color: #b493cd",
  warn: "color: #f59e0b",
  error: "color: #dc3545; font-weight: bold",
};

/** The one threshold of the build: only error records reach the console. */
export const LOG_THRESHOLD: LogThreshold = "error";

export interface Logger {
  debug(message: string, data?: unknown): void;
  info(message: string, data?: unknown): void;
  warn(message: string, data?: unknown): void;
  error(message: string, data?: unknown): void;
}

export interface LoggerOptions {
  threshold?: LogThreshold;
  /** The console to write to; read at each write, so spies installed later are seen. */
  console?: () => Pick<Console, "log" | "info" | "warn" | "error">;
  now?: () => Date;
}

/** Characters 12 to 23 of the ISO 8601 text: HH:MM:SS.mmm in UTC. */
export function formatLogTime(date: Date): string {
  return date.toISOString().slice(11, 23);
}

export function formatLogPrefix(level: LogLevel, name: string, date: Date): string {
  return `%c[${formatLogTime(date)}] [${level.toUpperCase()}] [${name}]`;
}

/** A logger with injectable threshold, console and clock (tests, development tools). */
export function makeLogger(name: string, options: LoggerOptions = {}): Logger {
  const threshold = options.threshold ?? LOG_THRESHOLD;
  const getConsole = options.console ?? (() => globalThis.console);
  const now = options.now ?? (() => new Date());

  function write(level: LogLevel, args: readonly unknown[]): void {
    if (LOG_LEVEL_RANK[level] < LOG_LEVEL_RANK[threshold]) return;
    const [message, ...rest] = args;
    const text = redactUrlsInText(String(message));
    const prefix = formatLogPrefix(level, name, now());
    const method = getConsole()[CONSOLE_METHOD[level]];
    if (rest.length > 0) method(prefix, LOG_LEVEL_STYLE[level], text, rest[0]);
    else method(prefix, LOG_LEVEL_STYLE[level], text);
  }

  // Rest parameters tell "no data" from "data: undefined", as the console call must.
  return {
    debug: (...args: [string, unknown?]) => write("debug", args),
    info: (...args: [string, unknown?]) => write("info", args),
    warn: (...args: [string, unknown?]) => write("warn", args),
    error: (...args: [string, unknown?]) => write("error", args),
  };
}

/** The logger of one module, named as the Parts name it (`HTTP`, `AuthStore`, ...). */
export function createLogger(name: string): Logger {
  return makeLogger(name);
}
