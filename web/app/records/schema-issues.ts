// Schema errors as log-friendly lines.
import { ZodError } from "zod";

/** "path.to.field: message" per issue ("(root)" for an empty path); null for other errors. */
export function formatSchemaIssues(error: unknown): string[] | null {
  if (!(error instanceof ZodError)) return null;
  return error.issues.map((issue) => {
    const path = issue.path.map(String).join(".");
    return `${path === "" ? "(root)" : path}: ${issue.message}`;
  });
}
