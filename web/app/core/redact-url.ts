// Redaction of token-shaped parts of URLs before they reach a log, used by the
// named loggers and the API client.

const TOKEN_CHARS = "[A-Za-z0-9_-]";
const DOTTED_TOKEN = new RegExp(`^${TOKEN_CHARS}{8,}\\.${TOKEN_CHARS}{8,}\\.${TOKEN_CHARS}{8,}$`);
const LONG_TOKEN = new RegExp(`^${TOKEN_CHARS}{40,}$`);
const SECRET_PARAM_NAME = /token|secret|key|password|code/i;

export const REDACTED = "[redacted]";

/** Three dot-joined groups of at least 8 token characters, or at least 40 with no dot. */
export function isTokenShaped(text: string): boolean {
  return DOTTED_TOKEN.test(text) || LONG_TOKEN.test(text);
}

/** A path (with optional query) whose token-shaped segments and secret query values are hidden. */
export function redactUrlForLog(url: string): string {
  const queryStart = url.indexOf("?");
  const path = queryStart === -1 ? url : url.slice(0, queryStart);
  const redactedPath = path
    .split("/")
    .map((segment) => (isTokenShaped(segment) ? REDACTED : segment))
    .join("/");
  if (queryStart === -1) return redactedPath;

  const query = url.slice(queryStart + 1);
  const redactedQuery = query
    .split("&")
    .map((item) => {
      const equals = item.indexOf("=");
      if (equals === -1) return item;
      const name = item.slice(0, equals);
      const value = item.slice(equals + 1);
      return SECRET_PARAM_NAME.test(name) || isTokenShaped(value) ? `${name}=${REDACTED}` : item;
    })
    .join("&");
  return `${redactedPath}?${redactedQuery}`;
}

/** Looks like a URL or an absolute path: the words of a log message that get redacted. */
const URL_LIKE_WORD = /^(?:[a-z][a-z0-9+.-]*:\/\/|\/)/i;

/** Redacts every URL-like, whitespace-separated word of a log message. */
export function redactUrlsInText(text: string): string {
  return text.replace(/\S+/g, (word) => (URL_LIKE_WORD.test(word) ? redactUrlForLog(word) : word));
}
