import { idSegment } from "../api/id-segment.ts";

export { idSegment };

export const sessionPath = (sessionId: string, suffix = ""): string => `/self/sessions/${idSegment(sessionId)}${suffix}`;
