// The shared table of screen-recorder command cases (recorder-command-cases.json).
import table from "./recorder-command-cases.json" with { type: "json" };

export interface RecorderCommandCase {
  name: string;
  recording?: boolean;
  window?: string;
  command: string;
  args?: Record<string, unknown>;
  expect: {
    error?: string;
    structured?: { kind: string; message: string };
    value?: unknown;
    resultKeys?: string[];
    recordingId?: string;
  };
}

export interface RecorderCaseTable {
  start: { recordingId: string; systemAudio: boolean; micDeviceUid: string | null; quality: string };
  cases: RecorderCommandCase[];
  events: { state: string; reason: string }[];
  previewFrames: { steps: ({ frame: boolean } | { ack: true })[]; dropped: number };
}

export function loadRecorderCases(): RecorderCaseTable {
  return structuredClone(table) as RecorderCaseTable;
}

/** The arguments of a case: a start's options are the table's start record with the case's fields. */
export function recorderCaseArgs(cases: RecorderCaseTable, testCase: RecorderCommandCase): Record<string, unknown> {
  if (testCase.command !== "start_screen_recording") return testCase.args ?? {};
  return { options: { ...cases.start, ...testCase.args } };
}
