import { describe, expect, it } from "vitest";
import { makeLogger } from "../../app/core/logger.ts";
import { audioChunkMessage, floatToPcm16Sample } from "./pcm.ts";
import { parseScribeText } from "./scribe-messages.ts";
import { scribeUrl } from "./scribe-url.ts";

const keysOf = (url: string) => [...new URL(url).searchParams.entries()];

describe("scribe socket address", () => {
  it.each([
    ["fr", ["language_code", "fr"]],
    [undefined, null],
    ["", null],
  ])("with language %j keeps the fixed key order", (languageCode, languageKey) => {
    const url = scribeUrl("wss://stt.example/", { token: "tok en", commitStrategy: "vad", languageCode, vadSilenceThresholdSeconds: 1.5 });
    expect(url.startsWith("wss://stt.example/v1/speech-to-text/realtime?")).toBe(true);
    expect(keysOf(url)).toEqual([
      ["token", "tok en"],
      ["include_timestamps", "true"],
      ["audio_format", "pcm_16000"],
      ["commit_strategy", "vad"],
      ...(languageKey ? [languageKey] : []),
      ["vad_silence_threshold_secs", "1.5"],
    ]);
  });

  it("leaves out the silence threshold when none is configured", () => {
    expect(keysOf(scribeUrl("wss://s", { token: "t", sampleRate: 24_000 })).map(([key]) => key)).toEqual(["token", "include_timestamps", "audio_format", "commit_strategy"]);
    expect(new URL(scribeUrl("wss://s", { token: "t", sampleRate: 24_000 })).searchParams.get("audio_format")).toBe("pcm_24000");
  });

  it("is logged without its token", () => {
    const lines: unknown[][] = [];
    const sink = { log: () => {}, info: () => {}, warn: (...args: unknown[]) => lines.push(args), error: () => {} };
    const url = scribeUrl("wss://stt.example", { token: "sk_live_secret", languageCode: "fr" });
    makeLogger("T", { threshold: "warn", console: () => sink }).warn(`could not open ${url}`);
    expect(String(lines[0]![2])).not.toContain("sk_live_secret");
    expect(String(lines[0]![2])).toContain("token=[redacted]&include_timestamps=true");
  });
});

describe("PCM conversion", () => {
  it.each([
    [-0.5, -16384],
    [0.25, 8191],
    [2.0, 32767],
    [-1.2, -32768],
    [-1.0, -32768],
    [1.0, 32767],
    [0, 0],
    [Number.NaN, 0],
  ])("%d becomes %d", (sample, value) => {
    expect(floatToPcm16Sample(sample)).toBe(value);
  });

  it("sends a 4,096-frame block as 8,192 little-endian bytes, keys in order", () => {
    const block = new Float32Array(4096).fill(0.25);
    block[0] = -0.5;
    const message = JSON.parse(audioChunkMessage(block, 16_000)) as Record<string, unknown>;
    expect(Object.keys(message)).toEqual(["message_type", "audio_base_64", "sample_rate"]);
    expect(message.message_type).toBe("input_audio_chunk");
    expect(message.sample_rate).toBe(16_000);
    const bytes = Uint8Array.from(atob(String(message.audio_base_64)), (c) => c.charCodeAt(0));
    expect(bytes.length).toBe(8192);
    const view = new DataView(bytes.buffer);
    expect([view.getInt16(0, true), view.getInt16(2, true)]).toEqual([-16384, 8191]);
  });
});

describe("server messages", () => {
  it.each([
    [{ message_type: "session_started", session_id: "s1" }, { type: "session_started", sessionId: "s1" }],
    [{ message_type: "session_started" }, { type: "session_started", sessionId: "" }],
    [{ message_type: "partial_transcript", text: "hel" }, { type: "partial", text: "hel" }],
    [{ message_type: "partial_transcript" }, { type: "partial", text: "" }],
    [{ message_type: "committed_transcript_with_timestamps", text: "Hi" }, { type: "committed", text: "Hi", words: [], languageCode: null }],
    [
      { message_type: "committed_transcript_with_timestamps", text: "Hi you", language_code: "en", words: [{ text: "Hi", start: 0.1, end: 0.4, speaker_id: "s0" }, { text: "you" }, 7] },
      {
        type: "committed",
        text: "Hi you",
        languageCode: "en",
        words: [
          { text: "Hi", start: 0.1, end: 0.4, type: "word", speakerId: "s0" },
          { text: "you", start: 0, end: 0, type: "word", speakerId: null },
        ],
      },
    ],
    [{ message_type: "quota_exceeded", error: "Monthly limit" }, { type: "error", message: "Monthly limit" }],
    [{ message_type: "session_time_limit_exceeded" }, { type: "error", message: "session_time_limit_exceeded" }],
    [{ message_type: "auth_error", error: { code: 1 } }, { type: "error", message: "auth_error" }],
    [{ message_type: "rate_limited" }, { type: "error", message: "rate_limited" }],
    [{ message_type: "error", error: "boom" }, { type: "error", message: "boom" }],
  ])("%j", (message, event) => {
    expect(parseScribeText(JSON.stringify(message))).toEqual({ kind: "event", event });
  });

  it.each([[{ message_type: "committed_transcript", text: "plain" }], [{ message_type: "something_new" }], [[1, 2]], ["text"], [null], [{ text: "no type" }]])(
    "ignores %j",
    (message) => {
      expect(parseScribeText(JSON.stringify(message))).toEqual({ kind: "ignored" });
    },
  );

  it("tells a text that is not JSON", () => {
    expect(parseScribeText("{not json")).toEqual({ kind: "invalid-json" });
  });
});
