// One word of a reading's timing list, as the server sends it.

export interface TranscriptWord {
  text: string;
  /** Under 1,000,000 the value is in seconds, otherwise in milliseconds. */
  start: number;
  end: number;
  type?: string;
  speaker_id?: string | number;
}

/** A word time in milliseconds. */
export const wordTimeMs = (time: number): number => (time < 1_000_000 ? time * 1000 : time);
