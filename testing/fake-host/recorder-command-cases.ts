// The shared table of screen-recorder command cases (recorder-command-cases.json).
import table from "./recorder-command-cases.json" with { type: "json" };
import { DEFAULT_CAPTURE_SOURCES, type FakeCaptureSource } from "./screen-recorder.ts";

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

/** The arguments of a case, {firstListed: type} read as the id of the first listed source of that
 * type; a start's options are the table's start record with the case's fields. */
export function recorderCaseArgs(
  cases: RecorderCaseTable,
  testCase: RecorderCommandCase,
  sources: readonly Pick<FakeCaptureSource, "id" | "sourceType">[] = DEFAULT_CAPTURE_SOURCES,
): Record<string, unknown> {
  const args = Object.fromEntries(
    Object.entries(testCase.args ?? {}).map(([name, value]) => {
      const wanted = (value as { firstListed?: unknown } | null)?.firstListed;
      return [name, wanted === undefined ? value : sources.find((source) => source.sourceType === wanted)?.id];
    }),
  );
  if (testCase.command !== "start_screen_recording") return args;
  return { options: { ...cases.start, ...args } };
}
