// Telling a missing session from a malformed answer.

export class SessionNotFoundError extends Error {
  override readonly name = "SessionNotFoundError";
  readonly sessionId: string;
  constructor(sessionId: string) {
    super(`Session ${sessionId} not found`);
    this.sessionId = sessionId;
  }
}

function isObject(value: unknown): value is Record<string, unknown> {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}

/** A "success" envelope whose `data` is an object without an id (or with a null id). */
export function isSessionNotFoundAnswer(answer: unknown): boolean {
  if (!isObject(answer) || answer.status !== "success" || !isObject(answer.data)) return false;
  return answer.data.id === undefined || answer.data.id === null;
}
