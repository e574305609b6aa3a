// The shared table of recording-file cases (recording-file-cases.json) and how to set one up on
// the fake host's recording files and judge its answer. The host's own suite reads the same JSON.
import table from "./recording-file-cases.json" with { type: "json" };
import { fixtureBytes, type FakeRecordingFiles } from "./recording-files.ts";

export interface RecordingFileCase {
  name: string;
  files: { id: string; size: number; ageSeconds?: number }[];
  active?: string;
  settling?: string[];
  window?: string;
  command: string;
  args: Record<string, unknown>;
  expect: {
    bytes?: { from: number; count: number };
    error?: string;
    errorStartsWith?: string;
    value?: unknown;
    listed?: { recordingId: string; fileSizeBytes: number }[];
    filesAfter?: string[];
  };
}

export function loadRecordingFileCases(): RecordingFileCase[] {
  return structuredClone(table.cases) as RecordingFileCase[];
}

/** Arguments with {repeat, times} spelled out as a list. */
export function caseArgs(args: Record<string, unknown>): Record<string, unknown> {
  return Object.fromEntries(
    Object.entries(args).map(([name, value]) => {
      const spec = value as { repeat?: unknown; times?: unknown } | null;
      if (spec && typeof spec === "object" && typeof spec.repeat === "string" && typeof spec.times === "number") {
        return [name, Array.from({ length: spec.times }, (_, index) => `${spec.repeat}-${index}`)];
      }
      return [name, value];
    }),
  );
}

export function setUpCase(files: FakeRecordingFiles, testCase: RecordingFileCase): void {
  for (const file of testCase.files) files.addFile(file.id, file.size, file.ageSeconds ?? 0);
  files.activeRecordingId = testCase.active ?? null;
  files.settling.clear();
  for (const id of testCase.settling ?? []) files.settling.add(id);
}

/** The bytes a read case expects. */
export const expectedBytes = (span: { from: number; count: number }): Buffer => fixtureBytes(span.from + span.count).subarray(span.from);
