// The session page's reading voice: which voice's audio and timing are in use, fetching or
// generating another one (polling every 5 s, at most 120 times), and going back to the
// recording's own. A request generation drops the answers of every older request.
import { createLogger } from "../../app/core/logger.ts";
import { wordTimeMs, type TranscriptWord } from "../data/transcript-word.ts";
import { nearestWord } from "../transcript/build-transcript.ts";
import { DEFAULT_VOICE_ID, type VoiceEntry, type VoiceVersion } from "./voice-requests.ts";

const log = createLogger("ReadingVoice");

export const VOICE_POLL_INTERVAL_MS = 5_000;
export const VOICE_MAX_POLLS = 120;
const DOCUMENT_VOICES_FAILED = "Failed to load reading voices for PDF session";

export interface ReadingVoiceRequests {
  listVoices(uploadId: string): Promise<VoiceEntry[]>;
  getVoiceVersion(uploadId: string, voiceId: string): Promise<VoiceVersion | null>;
  getVoiceVersionAudioUrl(versionId: string): Promise<string>;
  /** The recording's own address. */
  fetchMediaUrl(uploadId: string): Promise<string>;
}

export type ReadingVoiceStatus = "processing" | "ready" | "not-generated";

export interface ReadingVoiceSnapshot {
  voices: VoiceEntry[];
  currentVoiceId: string;
  selectedVoiceId: string;
  generating: boolean;
  /** The voice being fetched or generated while `generating`. */
  requestedVoiceId: string | null;
  /** The transcript in use; null until a voice (or the default list) has replaced the loaded one. */
  words: TranscriptWord[] | null;
  /** The media address in use; null keeps the loaded one. */
  audioUrl: string | null;
}

const INITIAL: ReadingVoiceSnapshot = { voices: [], currentVoiceId: DEFAULT_VOICE_ID, selectedVoiceId: DEFAULT_VOICE_ID, generating: false, requestedVoiceId: null, words: null, audioUrl: null };

/** The default words with each word's times from the voice's word at the same place, when the counts match. */
export function mergeVoiceWords(defaultWords: readonly TranscriptWord[], voiceWords: readonly TranscriptWord[]): TranscriptWord[] {
  if (defaultWords.length === 0 || defaultWords.length !== voiceWords.length) return [...voiceWords];
  return defaultWords.map((word, index) => ({ ...word, start: voiceWords[index]!.start, end: voiceWords[index]!.end }));
}

/** The status shown for the selected voice; none for the recording's own. */
export function voiceStatus(state: ReadingVoiceSnapshot): ReadingVoiceStatus | null {
  const selected = state.selectedVoiceId;
  if (selected === DEFAULT_VOICE_ID) return null;
  if (state.generating && state.requestedVoiceId === selected) return "processing";
  if (state.currentVoiceId === selected) return "ready";
  const listed = state.voices.find((voice) => voice.voiceId === selected)?.status;
  return listed === "ready" || listed === "processing" ? listed : "not-generated";
}

export const voiceName = (state: ReadingVoiceSnapshot, voiceId: string): string => state.voices.find((voice) => voice.voiceId === voiceId)?.name || voiceId;

export class ReadingVoiceState {
  private snapshot: ReadingVoiceSnapshot = INITIAL;
  private generation = 0;
  private pollTimer: ReturnType<typeof setTimeout> | null = null;
  private defaultWords: TranscriptWord[] = [];
  private uploadId: string | null = null;
  /** A document session's upload: its voices read text aloud; nothing is generated from it. */
  private documentUploadId: string | null = null;
  private readonly listeners = new Set<() => void>();

  constructor(private readonly requests: ReadingVoiceRequests) {}

  subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  };

  getSnapshot = (): ReadingVoiceSnapshot => this.snapshot;

  private set(change: Partial<ReadingVoiceSnapshot>): void {
    this.snapshot = { ...this.snapshot, ...change };
    for (const listener of this.listeners) listener();
  }

  private nextGeneration(): number {
    this.generation += 1;
    if (this.pollTimer !== null) clearTimeout(this.pollTimer);
    this.pollTimer = null;
    return this.generation;
  }

  private isCurrent = (generation: number) => generation === this.generation;

  /** The media upload is known (again after a change of display language). */
  async start(uploadId: string, preferredVoiceId: string | undefined, loadedWords: readonly TranscriptWord[]): Promise<void> {
    const generation = this.nextGeneration();
    this.uploadId = uploadId;
    this.documentUploadId = null;
    this.defaultWords = [...loadedWords];
    this.set({ generating: false, requestedVoiceId: null });
    let voices: VoiceEntry[];
    try {
      voices = await this.requests.listVoices(uploadId);
    } catch (error) {
      log.warn("Failed to load voices", error);
      return;
    }
    if (!this.isCurrent(generation)) return;
    const preferred = preferredVoiceId ?? DEFAULT_VOICE_ID;
    const selected = preferred === DEFAULT_VOICE_ID || voices.some((voice) => voice.voiceId === preferred) ? preferred : DEFAULT_VOICE_ID;
    this.set({ voices, selectedVoiceId: selected });
    const entry = voices.find((voice) => voice.voiceId === selected);
    if (selected !== DEFAULT_VOICE_ID && entry?.status === "ready") {
      const ready = this.nextGeneration();
      try {
        const [detail, fallback] = await Promise.all([this.requests.getVoiceVersion(uploadId, selected), this.requests.getVoiceVersion(uploadId, DEFAULT_VOICE_ID)]);
        if (!this.isCurrent(ready)) return;
        if (fallback && fallback.alignmentJson.length > 0) this.defaultWords = fallback.alignmentJson;
        if (detail) {
          await this.apply(ready, selected, detail);
          return;
        }
      } catch (error) {
        log.warn("Failed to load existing dub; using original", error);
        if (!this.isCurrent(ready)) return;
      }
    }
    // The page has loaded the recording's own words and address already.
    this.set({ currentVoiceId: DEFAULT_VOICE_ID });
  }

  /** A document session's upload is known: its voice list is all that is kept. */
  async startDocument(uploadId: string): Promise<void> {
    const generation = this.nextGeneration();
    this.uploadId = null;
    this.documentUploadId = uploadId;
    this.set({ voices: [], generating: false, requestedVoiceId: null });
    try {
      const voices = await this.requests.listVoices(uploadId);
      if (this.isCurrent(generation)) this.set({ voices });
    } catch (error) {
      log.warn(DOCUMENT_VOICES_FAILED, error);
    }
  }

  /** The recording's own words as the page loaded them, for merging a voice's times. */
  rememberDefaultWords(words: readonly TranscriptWord[]): void {
    if (words.length > 0 && this.snapshot.words === null) this.defaultWords = [...words];
  }

  /** Leaving the page: every answer still out is dropped. */
  stop(): void {
    this.nextGeneration();
    this.uploadId = null;
    this.documentUploadId = null;
    this.set({ generating: false, requestedVoiceId: null });
  }

  private async apply(generation: number, voiceId: string, detail: VoiceVersion): Promise<void> {
    if (!this.isCurrent(generation)) return;
    let words = this.snapshot.words;
    if (detail.alignmentJson.length > 0) words = voiceId === DEFAULT_VOICE_ID ? [...detail.alignmentJson] : mergeVoiceWords(this.defaultWords, detail.alignmentJson);
    let audioUrl = this.snapshot.audioUrl;
    try {
      audioUrl = await this.requests.getVoiceVersionAudioUrl(detail.id);
    } catch (error) {
      log.warn("Failed to get voice audio URL", error);
    }
    if (!this.isCurrent(generation)) return;
    // The voice is current only now that its words and audio are in place.
    this.set({ currentVoiceId: voiceId, words, audioUrl, generating: false, requestedVoiceId: null });
  }

  /** Fetches (or has the service make) the voice; answers false without an upload. */
  requestVoice(voiceId: string): boolean {
    const uploadId = this.uploadId;
    if (!uploadId) return false;
    const generation = this.nextGeneration();
    this.set({ generating: true, requestedVoiceId: voiceId });
    void (async () => {
      try {
        const detail = await this.requests.getVoiceVersion(uploadId, voiceId);
        if (!this.isCurrent(generation)) return;
        if (detail) await this.apply(generation, voiceId, detail);
        else this.poll(generation, uploadId, voiceId, 1);
      } catch (error) {
        log.warn("Failed to generate reading voice", error);
        if (this.isCurrent(generation)) this.set({ generating: false, requestedVoiceId: null });
      }
    })();
    return true;
  }

  private poll(generation: number, uploadId: string, voiceId: string, attempt: number): void {
    if (!this.isCurrent(generation)) return;
    if (attempt > VOICE_MAX_POLLS) {
      this.set({ generating: false, requestedVoiceId: null });
      return;
    }
    this.pollTimer = setTimeout(() => {
      this.pollTimer = null;
      if (!this.isCurrent(generation)) return;
      this.requests.getVoiceVersion(uploadId, voiceId).then(
        (detail) => (detail ? this.apply(generation, voiceId, detail) : this.poll(generation, uploadId, voiceId, attempt + 1)),
        () => this.poll(generation, uploadId, voiceId, attempt + 1),
      );
    }, VOICE_POLL_INTERVAL_MS);
  }

  private async loadOriginal(generation: number): Promise<void> {
    const uploadId = this.uploadId;
    if (!uploadId) return;
    this.set({ currentVoiceId: DEFAULT_VOICE_ID, generating: false, requestedVoiceId: null });
    const [detail, url] = await Promise.allSettled([this.requests.getVoiceVersion(uploadId, DEFAULT_VOICE_ID), this.requests.fetchMediaUrl(uploadId)]);
    if (!this.isCurrent(generation)) return;
    const change: Partial<ReadingVoiceSnapshot> = {};
    if (url.status === "fulfilled") change.audioUrl = url.value;
    if (detail.status === "fulfilled" && detail.value && detail.value.alignmentJson.length > 0) {
      this.defaultWords = [...detail.value.alignmentJson];
      change.words = [...detail.value.alignmentJson];
    }
    this.set(change);
  }

  /** Back to the recording's own audio and timing; answers false without an upload. */
  useOriginal(): boolean {
    if (!this.uploadId) return false;
    void this.loadOriginal(this.nextGeneration());
    return true;
  }

  /** The chooser confirmed a voice: select it and switch when needed. */
  choose(voiceId: string): void {
    this.set({ selectedVoiceId: voiceId });
    if (voiceId === DEFAULT_VOICE_ID) {
      if (this.snapshot.currentVoiceId !== DEFAULT_VOICE_ID || this.snapshot.generating) this.useOriginal();
    } else if (voiceId !== this.snapshot.currentVoiceId) {
      this.requestVoice(voiceId);
    }
  }

  /** Switches to the selected voice when it is not in use; answers whether a switch started. */
  requestSelected(): boolean {
    const { selectedVoiceId, currentVoiceId } = this.snapshot;
    if (selectedVoiceId === DEFAULT_VOICE_ID || selectedVoiceId === currentVoiceId) return false;
    return this.requestVoice(selectedVoiceId);
  }

  /** Selects the recording's own voice; answers whether a switch started. */
  useOriginalAudio(): boolean {
    this.set({ selectedVoiceId: DEFAULT_VOICE_ID });
    if (this.snapshot.currentVoiceId === DEFAULT_VOICE_ID && !this.snapshot.generating) return false;
    return this.useOriginal();
  }

  /** Fetches the list again; answers whether it has a voice other than the recording's own. */
  async retry(): Promise<boolean> {
    const uploadId = this.uploadId ?? this.documentUploadId;
    if (!uploadId) return hasOtherVoice(this.snapshot.voices);
    const warning = uploadId === this.documentUploadId ? DOCUMENT_VOICES_FAILED : "Failed to load voices";
    try {
      const voices = await this.requests.listVoices(uploadId);
      if (this.uploadId === uploadId || this.documentUploadId === uploadId) this.set({ voices });
      return hasOtherVoice(voices);
    } catch (error) {
      log.warn(warning, error);
      return false;
    }
  }
}

export const hasOtherVoice = (voices: readonly VoiceEntry[]): boolean => voices.some((voice) => voice.voiceId !== DEFAULT_VOICE_ID);

/** Where "read from current position" starts: the word current when asked, found again in the words now in use. */
export interface ReadAnchor {
  index: number | null;
  count: number;
  timeMs: number;
}

export function anchorAt(words: readonly TranscriptWord[], timeMs: number): ReadAnchor {
  return { index: nearestWord(words, timeMs), count: words.length, timeMs };
}

/** The same word when the counts match, otherwise the nearest word to the time asked at. */
export function anchorStartMs(anchor: ReadAnchor, words: readonly TranscriptWord[]): number {
  if (anchor.index !== null && words.length === anchor.count && words[anchor.index]) return wordTimeMs(words[anchor.index]!.start);
  const nearest = nearestWord(words, anchor.timeMs);
  return nearest === null ? anchor.timeMs : wordTimeMs(words[nearest]!.start);
}
