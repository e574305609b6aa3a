// Folder access grants, people found by a search, and invitation outcomes, validated.
import { z } from "zod";

const cursor = z
  .string()
  .nullish()
  .transform((value) => value ?? null);

export const folderAccessGrantSchema = z.object({
  userId: z.string(),
  firstName: z.string(),
  lastName: z.string(),
  email: z.string(),
  createdAt: z.string(),
  role: z.enum(["viewer", "author"]),
});
export type FolderAccessGrant = z.output<typeof folderAccessGrantSchema>;

export const folderAccessPageSchema = z.object({
  grants: z.array(folderAccessGrantSchema),
  nextCursor: cursor,
  totalCount: z
    .number()
    .optional()
    .transform((value) => value ?? 0),
});
export type FolderAccessPage = z.output<typeof folderAccessPageSchema>;

export const GRANT_OUTCOMES = ["granted", "regranted", "already_shared", "not_found", "org_mismatch", "not_eligible", "error"] as const;
export type GrantOutcome = (typeof GRANT_OUTCOMES)[number] | "unknown";
const grantOutcome = z.unknown().transform((value): GrantOutcome => (GRANT_OUTCOMES as readonly unknown[]).includes(value) ? (value as GrantOutcome) : "unknown");

export const isGrantSuccess = (outcome: GrantOutcome): boolean => outcome === "granted" || outcome === "regranted" || outcome === "already_shared";

export const grantAnswerSchema = z.object({ results: z.array(z.object({ userId: z.string(), result: grantOutcome })) });
export type GrantAnswer = z.output<typeof grantAnswerSchema>;

export const studentRecordSchema = z.object({ userId: z.string(), firstName: z.string(), lastName: z.string(), email: z.string() });
export type StudentRecord = z.output<typeof studentRecordSchema>;

export const studentPageSchema = z.object({
  students: z.array(studentRecordSchema),
  nextCursor: cursor,
});
export type StudentPage = z.output<typeof studentPageSchema>;

const inviteOutcomeSchema = z.union([
  z.object({ email: z.string(), status: z.literal("invited"), student: studentRecordSchema }),
  z.object({ email: z.string(), status: z.literal("already_in_org") }),
  z.object({ email: z.string(), status: z.literal("error"), message: z.string().optional() }),
  z.object({ email: z.string(), status: z.unknown() }).transform(({ email }) => ({ email, status: "unknown" as const })),
]);
export type InviteOutcome = z.output<typeof inviteOutcomeSchema>;

const welcomeEmailsSchema = z.union([
  z.object({ status: z.literal("sent") }),
  z.object({ status: z.literal("failed") }),
  z.object({ status: z.literal("partial"), skipped: z.number().int().min(0) }),
  z.object({ status: z.unknown() }).refine((value) => value.status !== "partial").transform(() => ({ status: "unknown" as const })),
]);
export type WelcomeEmailsOutcome = z.output<typeof welcomeEmailsSchema>;

export const inviteAnswerSchema = z.object({
  results: z.array(inviteOutcomeSchema),
  welcomeEmails: welcomeEmailsSchema.optional().transform((value): WelcomeEmailsOutcome => value ?? { status: "sent" }),
});
export type InviteAnswer = z.output<typeof inviteAnswerSchema>;
