// The log of API requests the fake service received (CORS preflights are not logged).

export interface LoggedRequest {
  seq: number;
  at: string;
  method: string;
  /** Path below the API base, with the query ("/self/sessions?page=2"). */
  url: string;
  /** Path below the API base, without the query. */
  path: string;
  query: Record<string, string>;
  origin: string | null;
  authorization: string | null;
  contentType: string | null;
  /** The JSON body, the text of a non-JSON text body, or { bytes } for a binary body. */
  body: unknown;
  status: number;
  faultId: string | null;
  durationMs: number;
}

export class RequestLog {
  private entries: LoggedRequest[] = [];
  private seq = 0;

  add(entry: Omit<LoggedRequest, "seq">): LoggedRequest {
    this.seq += 1;
    const logged = { seq: this.seq, ...entry };
    this.entries.push(logged);
    if (this.entries.length > 5000) this.entries.shift();
    return logged;
  }

  list(): LoggedRequest[] {
    return [...this.entries];
  }

  clear(): void {
    this.entries = [];
  }

  /** Empty, numbered from 1 again, as in a service just started. */
  restart(): void {
    this.entries = [];
    this.seq = 0;
  }
}
