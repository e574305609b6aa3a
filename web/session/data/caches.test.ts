// The persisted stores of the workspace: bounded, validated when read back, emptied by the wipe.
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { clearUserData } from "../../app/wipe/clear-user-data.ts";
import { capturedLogs, messagesAt } from "../../app/services/testing/captured-log.ts";
import { useReadingVoiceStore } from "../voices/reading-voice-store.ts";
import { speakerMaps, useSpeakerStore } from "./speaker-store.ts";
import { useTranscriptCache, type WordTiming } from "./transcript-cache.ts";
import { isAllowedTranscriptHtml } from "./transcript-html.ts";
import { transcriptInputHash, type TranscriptInputs } from "./transcript-input-hash.ts";
import { useWaveformCache } from "./waveform-cache.ts";

vi.mock("../../app/core/logger.ts", () => import("../../app/services/testing/captured-log.ts"));

const TIMING: WordTiming[] = [{ globalIndex: 0, startMs: 0, endMs: 400, blockIndex: 0 }];
const HTML = '<p id="0" class="transcript-block"><span id="0-0" data-spoken="true" style="color: var(--color-speaker-1); font-weight: 600">Hello </span></p>';

beforeEach(() => {
  localStorage.clear();
  capturedLogs.length = 0;
  for (const store of [useTranscriptCache, useWaveformCache, useSpeakerStore, useReadingVoiceStore]) store.getState().reset();
  vi.useFakeTimers({ toFake: ["Date"] });
  vi.setSystemTime(Date.parse("2026-01-01T10:00:00Z"));
});
afterEach(() => vi.useRealTimers());

describe("the session caches", () => {
  it.each([
    { name: "transcript cache", fill: (id: string) => useTranscriptCache.getState().set(id, "hash", HTML, TIMING, ["0"]), ids: () => useTranscriptCache.getState().cache.map((e) => e.sessionId) },
    { name: "waveform cache", fill: (id: string) => useWaveformCache.getState().setPeaks(id, new Float32Array([0.5, 0.25]), 20), ids: () => useWaveformCache.getState().cache.map((e) => e.sessionId) },
  ])("the $name keeps the five newest of six sessions, one entry each", ({ fill, ids }) => {
    for (const id of ["s1", "s2", "s3", "s4", "s5", "s6"]) {
      fill(id);
      vi.setSystemTime(Date.now() + 1000);
    }
    fill("s3");
    expect(ids()).toEqual(["s2", "s4", "s5", "s6", "s3"]);
  });

  it("hands back what was cached for the same inputs only", () => {
    const cache = useTranscriptCache.getState();
    cache.set("s1", "hash-a", HTML, TIMING, ["0"]);
    expect(useTranscriptCache.getState().get("s1", "hash-a")).toEqual({ html: HTML, wordTimestamps: TIMING, detectedSpeakers: ["0"] });
    expect(useTranscriptCache.getState().get("s1", "hash-b")).toBeNull();
    useWaveformCache.getState().setPeaks("s1", new Float32Array([0.5, 0.25]), 20);
    const peaks = useWaveformCache.getState().getPeaks("s1");
    expect(peaks?.peaks).toBeInstanceOf(Float32Array);
    expect([Array.from(peaks!.peaks), peaks!.duration]).toEqual([[0.5, 0.25], 20]);
  });

  it.each([
    ["a script element", '<p id="0"><script>alert(1)</script></p>'],
    ["an event attribute", '<p id="0"><span onclick="alert(1)">x</span></p>'],
    ["an image", '<img src="x" onerror="alert(1)">'],
    ["a style with a background image", '<span style="color: red; background: url(https://x.test/a.png)">x</span>'],
    ["a link", '<p><a href="https://x.test">x</a></p>'],
    ["a comment", "<p><!-- x --></p>"],
  ])("never hands out cached HTML holding %s", (_name, html) => {
    expect(isAllowedTranscriptHtml(html)).toBe(false);
    useTranscriptCache.getState().set("s1", "hash", html, TIMING, []);
    expect(useTranscriptCache.getState().get("s1", "hash")).toBeNull();
    expect(messagesAt("warn")).toHaveLength(1);
  });

  it("answers nothing for an entry whose word timings do not parse", () => {
    useTranscriptCache.setState({ cache: [{ sessionId: "s1", html: HTML, wordTimestampsJson: "[{", detectedSpeakers: [], inputHash: "h", cachedAt: 1 }] });
    expect(useTranscriptCache.getState().get("s1", "h")).toBeNull();
    expect(messagesAt("warn")).toEqual(["Failed to parse cached transcript"]);
  });

  it("drops stored entries of the wrong shape when read back", async () => {
    const good = { sessionId: "s1", html: HTML, wordTimestampsJson: "[]", detectedSpeakers: ["0"], inputHash: "h", cachedAt: 1 };
    localStorage.setItem("vt-transcript-cache", JSON.stringify({ state: { cache: [good, { sessionId: "s2", html: 5 }, "junk"] }, version: 0 }));
    localStorage.setItem("vt-waveform-cache", JSON.stringify({ state: { cache: [{ sessionId: "s1", peaks: [0.1, "x"], duration: 2, cachedAt: 1 }, { sessionId: "s2", peaks: [0.1], duration: 2, cachedAt: 1 }] }, version: 0 }));
    localStorage.setItem("vt-speakers", JSON.stringify({ state: { customisations: { s1: { "0": { name: "A", colour: "" }, "1": { name: 3 } }, s2: "junk" } }, version: 0 }));
    localStorage.setItem("vt-reading-voice", JSON.stringify({ state: { voiceByLanguage: { "en-US": "voice-ava", "fr-FR": 9 } }, version: 1 }));
    await Promise.all([useTranscriptCache, useWaveformCache, useSpeakerStore, useReadingVoiceStore].map((store) => store.persist.rehydrate()));
    expect(useTranscriptCache.getState().cache).toEqual([good]);
    expect(useWaveformCache.getState().cache.map((entry) => entry.sessionId)).toEqual(["s2"]);
    expect(useSpeakerStore.getState().customisations).toEqual({ s1: { "0": { name: "A", colour: "" } } });
    expect(useReadingVoiceStore.getState().voiceByLanguage).toEqual({ "en-US": "voice-ava" });
  });
});

describe("the transcript's input hash", () => {
  const words = [
    { text: "Hello", start: 0, end: 0.4 },
    { text: "there", start: 0.5, end: 0.9 },
  ];
  const base: TranscriptInputs = { voiceId: "default", words, speakerNames: {}, speakerColours: {}, showSpeakers: true, showTimestamps: false, language: "en-US" };
  it.each<[string, Partial<TranscriptInputs>]>([
    ["the voice", { voiceId: "voice-ava" }],
    ["a speaker name", { speakerNames: { "0": "Ann" } }],
    ["a speaker colour", { speakerColours: { "0": "var(--color-speaker-1)" } }],
    ["the speaker labels", { showSpeakers: false }],
    ["the timestamps", { showTimestamps: true }],
    ["the display language", { language: "fr-FR" }],
    ["a word's text at the same length", { words: [words[0]!, { ...words[1]!, text: "where" }] }],
    ["a word's time at the same length", { words: [words[0]!, { ...words[1]!, start: 0.6 }] }],
  ])("changes with %s", (_name, change) => {
    expect(transcriptInputHash({ ...base, ...change })).not.toBe(transcriptInputHash(base));
  });
});

describe("speakers and reading voices", () => {
  it("keeps a speaker's colour when naming it, and its name when colouring it", () => {
    const store = useSpeakerStore.getState();
    store.setSpeakerColour("s1", "0", "var(--color-speaker-4)");
    store.setSpeakerName("s1", "0", "Lecturer");
    store.setSpeakerName("s1", "1", "Student");
    const state = useSpeakerStore.getState();
    expect(state.customisations.s1).toEqual({ "0": { name: "Lecturer", colour: "var(--color-speaker-4)" }, "1": { name: "Student", colour: "" } });
    expect([state.getSpeakerName("s1", "1", "Speaker 2"), state.getSpeakerName("s1", "2", "Speaker 3"), state.getSpeakerColour("s1", "1")]).toEqual(["Student", "Speaker 3", null]);
    expect(speakerMaps(state.customisations.s1)).toEqual({ names: { "0": "Lecturer", "1": "Student" }, colours: { "0": "var(--color-speaker-4)" } });
  });

  it("remembers the reading voice per display language", () => {
    const store = useReadingVoiceStore.getState();
    store.setVoiceForLanguage("en-US", "voice-ava");
    expect(useReadingVoiceStore.getState().getVoiceForLanguage("fr-FR")).toBeUndefined();
    expect(useReadingVoiceStore.getState().getVoiceForLanguage("en-US")).toBe("voice-ava");
    useReadingVoiceStore.getState().setVoiceForLanguage("fr-FR", "default");
    useReadingVoiceStore.getState().clearVoiceForLanguage("fr-FR");
    expect(useReadingVoiceStore.getState().voiceByLanguage).toEqual({ "en-US": "voice-ava" });
    expect(JSON.parse(localStorage.getItem("vt-reading-voice")!)).toEqual({ state: { voiceByLanguage: { "en-US": "voice-ava" } }, version: 1 });
  });

  it("loses all four stores to the wipe of a user change", () => {
    useTranscriptCache.getState().set("s1", "h", HTML, TIMING, []);
    useWaveformCache.getState().setPeaks("s1", [0.1], 2);
    useSpeakerStore.getState().setSpeakerName("s1", "0", "A");
    useReadingVoiceStore.getState().setVoiceForLanguage("en-US", "voice-ava");
    clearUserData();
    expect([useTranscriptCache.getState().cache, useWaveformCache.getState().cache, useSpeakerStore.getState().customisations, useReadingVoiceStore.getState().voiceByLanguage]).toEqual([[], [], {}, {}]);
    expect(["vt-transcript-cache", "vt-waveform-cache", "vt-speakers", "vt-reading-voice"].map((key) => localStorage.getItem(key))).toEqual([null, null, null, null]);
  });
});
