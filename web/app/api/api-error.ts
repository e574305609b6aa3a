// An unsuccessful answer of the Vantrel HTTP API, as every caller sees it.
export class ApiError extends Error {
  override readonly name = "ApiError";
  readonly status: number;
  /** The answer parsed as JSON, or null when it was empty or not JSON. */
  readonly body: unknown;

  constructor(status: number, body: unknown) {
    super(`API error ${status}`);
    this.status = status;
    this.body = body;
  }
}

export function isApiError(error: unknown): error is ApiError {
  return error instanceof ApiError;
}
