// Ids reach the server inside paths; an id holding "/", "?" or "#" must not turn into another
// path or a query, so every id is percent-encoded where it is placed.
export const idSegment = (id: string): string => encodeURIComponent(id);

export const sessionPath = (sessionId: string, suffix = ""): string => `/self/sessions/${idSegment(sessionId)}${suffix}`;
