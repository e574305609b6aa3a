// Ids reach the server inside paths. Percent-encoding keeps "/", "?" and "#" from turning an id
// into another path or a query; "." and ".." survive it (and "%2E" is read as a dot too), so an id
// that is empty or a dot segment would address a parent path and is refused.
export class InvalidIdError extends Error {
  constructor(id: string) {
    super(`Not a usable id: ${JSON.stringify(id)}`);
    this.name = "InvalidIdError";
  }
}

export function idSegment(id: string): string {
  if (id === "" || id === "." || id === "..") throw new InvalidIdError(id);
  return encodeURIComponent(id);
}
