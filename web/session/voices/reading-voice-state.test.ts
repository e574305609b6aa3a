// The reading voice with a fake clock and scripted answers: polling, applying a version, the
// 120-poll limit, failures, newer requests, and going back to the recording's own voice.
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { TranscriptWord } from "../data/transcript-word.ts";
import { anchorAt, anchorStartMs, ReadingVoiceState, voiceStatus, VOICE_MAX_POLLS, VOICE_POLL_INTERVAL_MS, type ReadingVoiceRequests } from "./reading-voice-state.ts";
import type { VoiceEntry, VoiceVersion } from "./voice-requests.ts";
import { capturedLogs, messagesAt } from "../../app/services/testing/captured-log.ts";

vi.mock("../../app/core/logger.ts", () => import("../../app/services/testing/captured-log.ts"));

const word = (text: string, start: number, speaker = "s0"): TranscriptWord => ({ text, start, end: start + 0.5, speaker_id: speaker });
const ORIGINAL = [word("Cells", 0), word("divide", 1, "s1"), word("often", 2)];
const VOICES: VoiceEntry[] = [
  { voiceId: "default", name: "Original recording", status: "ready" },
  { voiceId: "voice-ava", name: "Ava", status: "processing" },
  { voiceId: "voice-leo", name: "Leo", status: "ready" },
];

interface Script {
  /** Answers of the version requests per voice, in order; the last repeats. */
  versions: Record<string, (VoiceVersion | null | Error)[]>;
}

function requestsFor(script: Script) {
  const calls: string[] = [];
  const requests: ReadingVoiceRequests = {
    listVoices: vi.fn(async () => VOICES),
    getVoiceVersion: vi.fn(async (_upload: string, voiceId: string) => {
      calls.push(voiceId);
      const list = script.versions[voiceId] ?? [null];
      const answer = list.length > 1 ? list.shift()! : list[0]!;
      if (answer instanceof Error) throw answer;
      return answer;
    }),
    getVoiceVersionAudioUrl: vi.fn(async (id: string) => `https://media.test/${id}.webm`),
    fetchMediaUrl: vi.fn(async () => "https://media.test/original.webm"),
  };
  return { requests, calls };
}

const settle = () => vi.advanceTimersByTimeAsync(0);

beforeEach(() => {
  vi.useFakeTimers();
});
afterEach(() => {
  vi.useRealTimers();
});

async function started(script: Script, preferred?: string) {
  const { requests, calls } = requestsFor({ versions: { default: [{ id: "v-default", alignmentJson: ORIGINAL }], ...script.versions } });
  const state = new ReadingVoiceState(requests);
  await state.start("upload-1", preferred, ORIGINAL);
  calls.length = 0;
  return { state, calls, requests };
}

describe("reading voice", () => {
  it("polls a processing voice every 5 s and switches times and audio when the version appears on the third poll", async () => {
    const dubbed = [word("Cells", 10), word("divide", 11), word("often", 12)];
    const { state, calls } = await started({ versions: { "voice-ava": [null, null, null, { id: "v-ava", alignmentJson: dubbed }] } });
    state.choose("voice-ava");
    await settle();
    expect(state.getSnapshot()).toMatchObject({ generating: true, currentVoiceId: "default", selectedVoiceId: "voice-ava" });
    expect(voiceStatus(state.getSnapshot())).toBe("processing");

    for (const polls of [1, 2]) {
      await vi.advanceTimersByTimeAsync(VOICE_POLL_INTERVAL_MS);
      expect(calls).toHaveLength(1 + polls);
      expect(state.getSnapshot().currentVoiceId).toBe("default");
    }
    await vi.advanceTimersByTimeAsync(VOICE_POLL_INTERVAL_MS - 1);
    expect(calls).toHaveLength(3);
    await vi.advanceTimersByTimeAsync(1);
    const after = state.getSnapshot();
    expect(after).toMatchObject({ generating: false, currentVoiceId: "voice-ava", audioUrl: "https://media.test/v-ava.webm" });
    // Same count: the recording's texts and speakers, the voice's times.
    expect(after.words).toEqual([word("Cells", 10), word("divide", 11, "s1"), word("often", 12)]);
    expect(voiceStatus(after)).toBe("ready");
  });

  it("takes a version with another word count as it is", async () => {
    const dubbed = [word("Cells", 10), word("divide", 11)];
    const { state } = await started({ versions: { "voice-leo": [{ id: "v-leo", alignmentJson: dubbed }] } });
    state.choose("voice-leo");
    await settle();
    expect(state.getSnapshot().words).toEqual(dubbed);
  });

  it.each([
    ["stops after 120 polls", [null], 1 + VOICE_MAX_POLLS],
    ["stops on a failure of the first request", [new Error("offline")], 1],
  ])("%s, clearing generating and keeping the voice in use", async (_name, answers, expectedCalls) => {
    const { state, calls } = await started({ versions: { "voice-ava": answers } });
    state.choose("voice-ava");
    await vi.advanceTimersByTimeAsync(VOICE_POLL_INTERVAL_MS * (VOICE_MAX_POLLS + 5));
    expect(calls).toHaveLength(expectedCalls);
    // The page's own address and words stay in use.
    expect(state.getSnapshot()).toMatchObject({ generating: false, currentVoiceId: "default", audioUrl: null, words: null });
    expect(voiceStatus(state.getSnapshot())).toBe("processing");
  });

  it("drops the answers of an older request and of a stopped page", async () => {
    const { state } = await started({ versions: { "voice-ava": [null, { id: "v-ava", alignmentJson: ORIGINAL }], "voice-leo": [null] } });
    state.choose("voice-ava");
    await settle();
    state.choose("voice-leo");
    await vi.advanceTimersByTimeAsync(VOICE_POLL_INTERVAL_MS);
    expect(state.getSnapshot()).toMatchObject({ currentVoiceId: "default", requestedVoiceId: "voice-leo", generating: true });
    state.stop();
    await vi.advanceTimersByTimeAsync(VOICE_POLL_INTERVAL_MS * 3);
    expect(state.getSnapshot()).toMatchObject({ currentVoiceId: "default", generating: false });
  });

  it("choosing the recording's own voice while another is current switches back to it", async () => {
    const { state, requests } = await started({ versions: { "voice-leo": [{ id: "v-leo", alignmentJson: [word("x", 5)] }] } });
    state.choose("voice-leo");
    await settle();
    expect(state.getSnapshot().currentVoiceId).toBe("voice-leo");
    state.choose("default");
    await settle();
    expect(state.getSnapshot()).toMatchObject({ currentVoiceId: "default", selectedVoiceId: "default", words: ORIGINAL, audioUrl: "https://media.test/original.webm" });
    expect(requests.fetchMediaUrl).toHaveBeenCalledTimes(1);
    expect(state.useOriginalAudio()).toBe(false);
    expect(state.requestSelected()).toBe(false);
  });

  it.each([
    ["a ready preferred voice is applied at once", "voice-leo", "voice-leo", "voice-leo"],
    ["a preferred voice that is not listed falls back", "voice-gone", "default", "default"],
    ["a processing preferred voice is selected, not fetched", "voice-ava", "voice-ava", "default"],
  ])("on start, %s", async (_name, preferred, selected, current) => {
    const { requests } = requestsFor({ versions: { default: [{ id: "v-default", alignmentJson: ORIGINAL }], "voice-leo": [{ id: "v-leo", alignmentJson: ORIGINAL }] } });
    const state = new ReadingVoiceState(requests);
    await state.start("upload-1", preferred, ORIGINAL);
    await settle();
    expect(state.getSnapshot()).toMatchObject({ selectedVoiceId: selected, currentVoiceId: current, generating: false });
  });

  it.each([
    ["the same word when the counts match", [word("a", 10), word("b", 20), word("c", 30)], 20_000],
    ["the nearest word otherwise", [word("a", 0.5), word("b", 1.2)], 1_200],
  ])("reads from the current position at %s", (_name, words, expected) => {
    // Asked at 1.1 s, on "divide" (index 1) of the recording's own words.
    expect(anchorStartMs(anchorAt(ORIGINAL, 1_100), words)).toBe(expected);
  });

  describe("a document session", () => {
    const ONLY_DEFAULT: VoiceEntry[] = [VOICES[0]!];

    async function documentState(lists: (VoiceEntry[] | Error)[]) {
      capturedLogs.length = 0;
      const { requests } = requestsFor({ versions: {} });
      requests.listVoices = vi.fn(async () => {
        const answer = lists.length > 1 ? lists.shift()! : lists[0]!;
        if (answer instanceof Error) throw answer;
        return answer;
      });
      const state = new ReadingVoiceState(requests);
      await state.startDocument("document-1");
      return { state, requests };
    }

    it("keeps its document upload's voices and generates nothing from them", async () => {
      const { state, requests } = await documentState([VOICES]);
      expect(requests.listVoices).toHaveBeenCalledWith("document-1");
      expect(state.getSnapshot()).toMatchObject({ voices: VOICES, currentVoiceId: "default", selectedVoiceId: "default", generating: false });
      // No media upload: no voice is requested and there is no recording to go back to.
      expect(state.requestVoice("voice-leo")).toBe(false);
      state.choose("voice-leo");
      expect(state.useOriginalAudio()).toBe(false);
      await settle();
      expect(requests.getVoiceVersion).not.toHaveBeenCalled();
      expect(requests.fetchMediaUrl).not.toHaveBeenCalled();
      expect(state.getSnapshot().generating).toBe(false);
    });

    it.each([
      ["a voice listed on the second try", [ONLY_DEFAULT, VOICES], true, []],
      ["still only the recording's own voice", [ONLY_DEFAULT, ONLY_DEFAULT], false, []],
      ["a failure of the list", [ONLY_DEFAULT, new Error("offline")], false, ["Failed to load reading voices for PDF session"]],
    ])("retrying fetches the document's list again: %s", async (_name, lists, found, warnings) => {
      const { state, requests } = await documentState([...lists]);
      await expect(state.retry()).resolves.toBe(found);
      expect(requests.listVoices).toHaveBeenNthCalledWith(2, "document-1");
      expect(messagesAt("warn")).toEqual(warnings);
    });

    it("logs a failed first list and answers the retry from a list fetched again", async () => {
      const { state } = await documentState([new Error("offline"), VOICES]);
      expect(messagesAt("warn")).toEqual(["Failed to load reading voices for PDF session"]);
      expect(state.getSnapshot().voices).toEqual([]);
      await expect(state.retry()).resolves.toBe(true);
      expect(state.getSnapshot().voices).toEqual(VOICES);
    });

    it("drops a list that answers after the page went", async () => {
      let answer!: (voices: VoiceEntry[]) => void;
      const { requests } = requestsFor({ versions: {} });
      requests.listVoices = vi.fn(() => new Promise<VoiceEntry[]>((resolve) => (answer = resolve)));
      const state = new ReadingVoiceState(requests);
      const started = state.startDocument("document-1");
      state.stop();
      answer(VOICES);
      await started;
      expect(state.getSnapshot().voices).toEqual([]);
    });
  });
});
