// The fake desktop host's recording-file commands: the shared case table, and a recording read
// through them in capped chunks by the upload engine.
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { FakeHostError } from "../../testing/fake-host/host-error.ts";
import { caseArgs, expectedBytes, loadRecordingFileCases, setUpCase } from "../../testing/fake-host/recording-file-cases.ts";
import { FakeRecordingFiles, fixtureBytes, type RecordingFileCommand } from "../../testing/fake-host/recording-files.ts";
import { installStubHost, removeStubHost } from "../app/desktop/testing/stub-host.ts";
import { readRecordingChunk } from "../app/services/recording-files.ts";

const apiJson = vi.hoisted(() => vi.fn());
vi.mock("../app/api/index.ts", async (original) => ({ ...(await original<typeof import("../app/api/index.ts")>()), apiJson }));
const { uploadNativeRecordingParts } = await import("./index.ts");

// Files of 16 MiB on disk: generous on a busy machine.
vi.setConfig({ testTimeout: 60_000 });

let directory: string;
let files: FakeRecordingFiles;

beforeEach(() => {
  directory = mkdtempSync(join(tmpdir(), "vt-recordings-"));
  files = new FakeRecordingFiles(join(directory, "recordings"));
});
afterEach(() => {
  rmSync(directory, { recursive: true, force: true });
  removeStubHost();
});

async function run(cmd: string, args: Record<string, unknown>, windowLabel = "main"): Promise<{ value?: unknown; error?: unknown }> {
  const handler = new Map(files.handlers()).get(cmd as RecordingFileCommand);
  if (!handler) throw new Error(`no handler for ${cmd}`);
  try {
    return { value: await handler(args, { windowLabel }) };
  } catch (error) {
    return { error: error instanceof FakeHostError ? error.payload : error };
  }
}

describe("the shared recording-file cases on the fake host", () => {
  it.each(loadRecordingFileCases().map((testCase) => [testCase.name, testCase] as const))("%s", async (_name, testCase) => {
    setUpCase(files, testCase);
    const answer = await run(testCase.command, caseArgs(testCase.args), testCase.window);
    const { expect: wanted } = testCase;
    if (wanted.error !== undefined) expect(answer.error).toBe(wanted.error);
    else if (wanted.errorStartsWith !== undefined) expect(String(answer.error)).toMatch(new RegExp(`^${wanted.errorStartsWith}`));
    else expect(answer.error).toBeUndefined();
    if (wanted.bytes) expect(Buffer.from(answer.value as Uint8Array).equals(expectedBytes(wanted.bytes))).toBe(true);
    if ("value" in wanted) expect(answer.value).toEqual(wanted.value);
    if (wanted.listed) expect((answer.value as { recordingId: string; fileSizeBytes: number }[]).map(({ recordingId, fileSizeBytes }) => ({ recordingId, fileSizeBytes })).sort((a, b) => a.recordingId.localeCompare(b.recordingId))).toEqual(wanted.listed);
    if (wanted.filesAfter) expect(files.fileIds()).toEqual(wanted.filesAfter);
  });
});

describe("the fake host's command switches", () => {
  it("fails, holds until released, and answers short chunks on request", async () => {
    files.addFile("rec-a", 10);
    files.setFault("probe_recording", { fail: "Cannot read recording file: EIO" });
    expect(await run("probe_recording", { recordingId: "rec-a", skipDuration: true })).toEqual({ error: "Cannot read recording file: EIO" });
    files.clearFault("probe_recording");

    files.setFault("list_recording_files", { hold: true });
    let listed: unknown = null;
    const held = run("list_recording_files", {}).then((answer) => (listed = answer.value));
    await new Promise((resolve) => setTimeout(resolve, 10));
    expect(listed).toBeNull();
    files.release("list_recording_files");
    await held;
    expect(listed).toEqual([expect.objectContaining({ recordingId: "rec-a", fileSizeBytes: 10 })]);

    files.setFault("read_recording_chunk", { shortBy: 3 });
    expect(((await run("read_recording_chunk", { recordingId: "rec-a", offset: 0, length: 10 })).value as Uint8Array).byteLength).toBe(7);
  });
});

describe("a native recording read by the upload engine through the fake host", () => {
  const SIZE = 2 * 5_242_880 + 1_234;

  function serve() {
    const handlers = new Map(files.handlers());
    installStubHost({
      read_recording_chunk: async (args) => {
        const bytes = (await handlers.get("read_recording_chunk")!(args ?? {}, { windowLabel: "main" })) as Uint8Array;
        return bytes.slice().buffer;
      },
    });
    const sent: Buffer[] = [];
    apiJson.mockImplementation(async (path: string) => ({ data: path.endsWith("/create-multipart-upload-url") ? "https://storage.invalid/part" : { id: "u1" } }));
    vi.stubGlobal(
      "fetch",
      vi.fn(async (_url: string, init: RequestInit) => {
        const body = init.body as Blob | ArrayBuffer;
        sent.push(Buffer.from(body instanceof ArrayBuffer ? body : await body.arrayBuffer()));
        return new Response(null, { status: 200, headers: { ETag: `"t${sent.length}"` } });
      }),
    );
    return sent;
  }

  const upload = () =>
    uploadNativeRecordingParts({ upload: { uploadId: "u1" }, fileSizeBytes: SIZE, readRange: (offset, length) => readRecordingChunk("rec-native", offset, length) });

  it("sends the file's bytes exactly, one capped chunk per part", async () => {
    files.addFile("rec-native", SIZE);
    const sent = serve();
    await upload();
    expect(sent.map((part) => part.length)).toEqual([5_242_880, 5_242_880, 1_234]);
    expect(Buffer.concat(sent).equals(fixtureBytes(SIZE))).toBe(true);
  });

  it("fails the pass on a short chunk and sends nothing of that part", async () => {
    files.addFile("rec-native", SIZE);
    files.setFault("read_recording_chunk", { shortBy: 1 });
    const sent = serve();
    await expect(upload()).rejects.toThrow("Recording read returned 5242879 of 5242880 bytes at offset 0");
    expect(sent).toEqual([]);
  });
});

describe("a capture in the fake host", () => {
  it("is unlisted while active, finished into the folder with the seven result keys, then refuses a second finish", async () => {
    files.startRecording("rec-live", 4_096, 2_500);
    files.addFile("rec-old", 10);
    files.setModifiedMs("rec-old", 1_700_000_000_000);
    expect(await run("screen_recording_active", {})).toEqual({ value: "rec-live" });
    expect((await run("list_recording_files", {})).value).toEqual([{ recordingId: "rec-old", fileSizeBytes: 10, modifiedMs: 1_700_000_000_000 }]);
    expect(await run("finish_screen_recording", {}, "panel-recording")).toMatchObject({ error: expect.stringContaining("'main' window") });
    expect(await run("finish_screen_recording", {})).toEqual({
      value: { recordingId: "rec-live", durationMs: 2_500, fileSizeBytes: 4_096, sizeUnknown: false, droppedVideoFrames: 0, droppedSystemAudioBuffers: 0, droppedMicrophoneBuffers: 0 },
    });
    expect(await run("screen_recording_active", {})).toEqual({ value: null });
    expect(((await run("list_recording_files", {})).value as { recordingId: string }[]).map((file) => file.recordingId).sort()).toEqual(["rec-live", "rec-old"]);
    expect(await run("finish_screen_recording", {})).toMatchObject({ error: "No screen recording is active" });
  });
});
