// The personal notes' document of a session.

/**
 * The personal notes' document: the session id, or for someone else's shared session the id and
 * the viewer's user id. The owner keeps the plain id, so sharing never hides the owner's notes.
 */
export function personalNotesRoom(session: { id: string; userId: string; isShared: boolean }, userId: string | null): string {
  return session.isShared && userId !== null && session.userId !== userId ? `${session.id}-${userId}` : session.id;
}
