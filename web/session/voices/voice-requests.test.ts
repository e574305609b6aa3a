// The voice requests against the fake service, and their guards against odd answers.
import { afterAll, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { capturedLogs, messagesAt } from "../../app/services/testing/captured-log.ts";
import { toBookmark } from "../data/bookmark.ts";
import { fetchDefaultTranscript } from "../data/session-requests.ts";
import { requestedPaths, signInAs, startWorkspaceService, type FakeService } from "../testing/workspace-service.ts";
import { getVoiceSampleUrl, getVoiceVersion, getVoiceVersionAudioUrl, listVoices, randomSampleNumber, speakText, spokenAudioUrl } from "./voice-requests.ts";

vi.mock("../../app/core/logger.ts", () => import("../../app/services/testing/captured-log.ts"));
// Real requests to a service in this process: generous on a busy machine.
vi.setConfig({ testTimeout: 30_000, hookTimeout: 30_000 });

let service: FakeService;
beforeAll(async () => {
  service = await startWorkspaceService();
});
afterAll(() => service.stop());
beforeEach(async () => {
  service.reset();
  capturedLogs.length = 0;
  await signInAs(service);
});

const UPLOAD = "ws-shared-upload";

describe("voice requests", () => {
  it("lists an upload's voices and makes a version that appears after a few requests", async () => {
    expect((await listVoices(UPLOAD)).map((voice) => [voice.voiceId, voice.status])).toEqual([
      ["default", "ready"],
      ["voice-ava", "not-made"],
      ["voice-leo", "not-made"],
    ]);
    const answers = [];
    for (let attempt = 0; attempt < 4; attempt += 1) answers.push(await getVoiceVersion(UPLOAD, "voice-ava"));
    expect(answers.slice(0, 3)).toEqual([null, null, null]);
    expect(answers[3]).toMatchObject({ id: expect.any(String), alignmentJson: expect.arrayContaining([expect.objectContaining({ text: "Today" })]) });
    expect((await listVoices(UPLOAD)).find((voice) => voice.voiceId === "voice-ava")?.status).toBe("ready");

    const audio = await getVoiceVersionAudioUrl(answers[3]!.id);
    expect((await fetch(audio)).headers.get("content-type")).toBe("audio/webm");
    expect(requestedPaths(service)).toContain(`/self/voices/${answers[3]!.id}/get-presigned-url`);
  });

  it("speaks a text as Base64 MP3 and hands out samples", async () => {
    const audio = await speakText("Read this aloud.", "voice-ava");
    const bytes = Uint8Array.from(atob(audio), (char) => char.charCodeAt(0));
    // An ID3 tag or an MPEG audio frame sync at the start.
    expect(String.fromCharCode(...bytes.slice(0, 3)) === "ID3" || (bytes[0] === 0xff && (bytes[1]! & 0xe0) === 0xe0)).toBe(true);
    expect(spokenAudioUrl(audio).startsWith("data:audio/mpeg;base64,")).toBe(true);
    expect(service.requests().at(-1)?.body).toEqual({ text: "Read this aloud.", voiceId: "voice-ava" });

    const n = randomSampleNumber(() => 0.999999);
    expect([n, randomSampleNumber(() => 0)]).toEqual([17, 0]);
    expect(await getVoiceSampleUrl("voice-leo", n)).toContain("/objects/");
  });

  it.each([
    ["voices that are not a list", `/self/uploads/${UPLOAD}/voices/list`, { voices: { default: {} } }, () => listVoices(UPLOAD), []],
    ["voice entries without an id or status", `/self/uploads/${UPLOAD}/voices/list`, { voices: [null, { name: "x" }, { voiceId: "voice-ava", status: 3 }] }, () => listVoices(UPLOAD), [{ voiceId: "voice-ava", status: "" }]],
    ["a version without an id", `/self/uploads/${UPLOAD}/voices/default`, { alignmentJson: [] }, () => getVoiceVersion(UPLOAD, "default"), null],
    ["a version whose words are not a list", `/self/uploads/${UPLOAD}/voices/default`, { id: "v1", alignmentJson: "[]" }, () => getVoiceVersion(UPLOAD, "default"), null],
    ["a ready default voice whose version is unusable", `/self/uploads/${UPLOAD}/voices/default`, { id: "v1" }, () => fetchDefaultTranscript(UPLOAD), []],
  ])("takes %s as absent", async (_name, path, data, call, expected) => {
    service.addFault({ path, status: 200, body: { status: "success", data } });
    const answer = await (call as () => Promise<unknown>)();
    expect(answer).toEqual(expected);
  });
});

describe("speech without audio", () => {
  it.each([[{}], [{ audioBase64: 5 }], [null]])("fails for the answer %j", async (data) => {
    service.addFault({ path: "/self/voices/tts", status: 200, body: { status: "success", data } });
    await expect(speakText("Read this.", "voice-ava")).rejects.toThrow("Speech answer has no audio");
  });
});

describe("bookmark records", () => {
  it("maps the server's colour and an absent word index", () => {
    const at = "2025-01-01T00:00:00.000Z";
    expect(toBookmark({ id: "b1", uploadId: "u", timestamp: 5, color: "green", updatedAt: at })).toEqual({ id: "b1", uploadId: "u", timestamp: 5, wordIndex: null, colour: "green", updatedAt: at });
    expect(toBookmark({ id: "b2", uploadId: "u", timestamp: 5, wordIndex: 3, color: "teal", updatedAt: at })).toMatchObject({ colour: "blue", wordIndex: 3 });
    expect(messagesAt("warn")).toEqual(['Unexpected bookmark colour "teal" from server — falling back to blue']);
  });
});
