// Marking the words spoken so far as playback passes them, touching only what changed.
import type { WordTiming } from "../data/transcript-cache.ts";

/** Position in the timing list of the last word started by the time; -1 before the first. */
export function lastStartedWord(timings: readonly WordTiming[], timeMs: number): number {
  let low = 0;
  let high = timings.length - 1;
  while (low <= high) {
    const middle = (low + high) >> 1;
    if (timings[middle]!.startMs <= timeMs) low = middle + 1;
    else high = middle - 1;
  }
  return high;
}

/**
 * Marks words and headers as spoken up to the word being spoken, or in a pause the one before it
 * (so a pause keeps the active word); touches only what changed since the last time.
 */
export class WordMarker {
  private last = -1;
  private active: HTMLElement | null = null;
  private readonly spans: HTMLElement[];
  private readonly headers = new Map<number, HTMLElement>();
  private readonly blockStart = new Map<number, number>();

  constructor(
    container: HTMLElement,
    private readonly timings: readonly WordTiming[],
  ) {
    this.spans = Array.from(container.querySelectorAll<HTMLElement>("p.transcript-block > span"));
    for (const header of container.querySelectorAll<HTMLElement>("p.transcript-header")) this.headers.set(Number.parseInt(header.id, 10), header);
    timings.forEach((timing, index) => {
      if (!this.blockStart.has(timing.blockIndex)) this.blockStart.set(timing.blockIndex, index);
    });
  }

  /** The active word after marking, or null before the first word. */
  mark(timeMs: number): HTMLElement | null {
    // A seek back into a pause must unmark what follows it, so a pause is not skipped.
    const found = lastStartedWord(this.timings, timeMs);
    if (found > this.last) {
      for (let index = this.last + 1; index <= found; index += 1) {
        this.spans[index]?.setAttribute("data-spoken", "true");
        this.headers.get(this.timings[index]!.blockIndex)?.setAttribute("data-spoken", "true");
      }
    } else if (found < this.last) {
      const touched = new Set<number>();
      for (let index = found + 1; index <= this.last; index += 1) {
        this.spans[index]?.removeAttribute("data-spoken");
        touched.add(this.timings[index]!.blockIndex);
      }
      for (const block of touched) if ((this.blockStart.get(block) ?? 0) > found) this.headers.get(block)?.removeAttribute("data-spoken");
    }
    this.last = found;
    const word = this.spans[found] ?? null;
    if (word !== this.active) {
      this.active?.removeAttribute("data-active-word");
      word?.setAttribute("data-active-word", "true");
      this.active = word;
    }
    return word;
  }
}
