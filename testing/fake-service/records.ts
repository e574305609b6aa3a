// The fake service's records, in the server's JSON form, as the web interface validates them.

export interface ServerUser {
  id: string;
  email: string;
  name: { firstName: string | null; lastName: string | null; fullName: string };
  role: string;
  meta: Record<string, unknown>;
  deleted: boolean;
  location: string;
}

/** A seeded account: the user record and its password (never sent to the client). */
export interface FakeAccount {
  user: ServerUser;
  password: string;
}

export interface ServerUpload {
  id: string;
  sessionId: string;
  type: string;
  filename: string;
  mimeType: string;
  sizeBytes: number | null;
  fileSize?: number | string | null;
  duration: number | null;
  status: string;
  createdAt: string;
  updatedAt: string;
  deletedAt: string | null;
  title?: string | null;
  abstract?: string | null;
  ostraneProjectStatus?: string | null;
  uploadSource?: string | null;
  keywords?: unknown;
  quiz?: unknown;
}

export interface ServerOrder {
  id: string;
  orderType: string;
  orderStatus: string;
  createdAt: string;
  noteTakerId: string | null;
}

export interface ServerSession {
  id: string;
  userId: string;
  title: string;
  createdAt: string;
  updatedAt: string;
  originalCreatedAt: string;
  deletedAt: string | null;
  archivedAt: string | null;
  isShared: boolean;
  folderId: string | null;
  noteTakerId: string | null;
  podiumHardwareId: string | null;
  localSessionId?: string | null;
  uploads: ServerUpload[];
  orders: ServerOrder[];
}

export interface IssuedTokens {
  accessToken: string;
  accessTokenExpiresAt: string;
  refreshToken: string;
  refreshTokenExpiresAt: string;
  tokenType: "bearer";
}
