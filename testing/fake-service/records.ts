// The fake service's records, in the server's JSON form: the shapes the web interface validates
// (the types its zod schemas infer, and its records), plus the fields only the server keeps.
import type { ValidSessionDetail, ValidSessionDetailUpload, ValidSessionOrder } from "../../web/app/records/session-detail.ts";
import type { RefreshedTokens } from "../../web/app/records/tokens.ts";
import type { UserRecord } from "../../web/app/records/user.ts";

/** The user record as the interface reads it (user answers are not validated by a schema). */
export type ServerUser = UserRecord;

/** A seeded account: the user record and its password (never sent to the client). */
export interface FakeAccount {
  user: ServerUser;
  password: string;
}

export type ServerUpload = ValidSessionDetailUpload & {
  sessionId: string;
  filename: string;
  sizeBytes: number | null;
  updatedAt: string;
  deletedAt: string | null;
};

export type ServerOrder = ValidSessionOrder;

export type ServerSession = Omit<ValidSessionDetail, "uploads" | "orders"> & {
  deletedAt: string | null;
  archivedAt: string | null;
  isShared: boolean;
  folderId: string | null;
  noteTakerId: string | null;
  podiumHardwareId: string | null;
  localSessionId?: string | null;
  uploads: ServerUpload[];
  orders: ServerOrder[];
};

export type IssuedTokens = RefreshedTokens & { tokenType: "bearer" };
