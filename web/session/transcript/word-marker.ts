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

/** How many of the ascending values are at most the limit. */
function countAtMost(values: Int32Array, limit: number): number {
  let low = 0;
  let high = values.length;
  while (low < high) {
    const middle = (low + high) >> 1;
    if (values[middle]! <= limit) low = middle + 1;
    else high = middle;
  }
  return low;
}

const SPOKEN = "data-spoken";

function setSpoken(element: HTMLElement | null | undefined, on: boolean): void {
  if (!element) return;
  if (on) element.setAttribute(SPOKEN, "true");
  else element.removeAttribute(SPOKEN);
}

interface Block {
  element: HTMLElement | null;
  header: HTMLElement | null;
  first: number;
  last: number;
}

/** What is marked for one "last started word": everything else follows from these counts. */
interface Marks {
  found: number;
  /** Blocks whose every word has started; headers whose block's first word has. */
  blocks: number;
  headers: number;
}

/**
 * Marks words and headers as spoken up to the word being spoken, or in a pause the one before it
 * (so a pause keeps the active word); touches only what changed since the last time.
 *
 * A wholly spoken block is one mark, whose words inherit the colour, and only the block being
 * spoken has its words marked one by one. Sections are not marked whole, though that would be
 * fewer marks: a section skips rendering off screen, and a change to its own style takes it out of
 * the layout tree and puts it back, where a block's change waits, unseen, until its section is shown.
 */
export class WordMarker {
  private marks: Marks = { found: -1, blocks: 0, headers: 0 };
  private active: HTMLElement | null = null;
  private readonly spans: HTMLElement[];
  private readonly blocks: Block[] = [];
  private readonly blockFirst: Int32Array;
  private readonly blockLast: Int32Array;

  constructor(
    container: HTMLElement,
    private readonly timings: readonly WordTiming[],
  ) {
    this.spans = Array.from(container.querySelectorAll<HTMLElement>("p.transcript-block > span"));
    const headers = new Map<number, HTMLElement>();
    for (const header of container.querySelectorAll<HTMLElement>("p.transcript-header")) headers.set(Number.parseInt(header.id, 10), header);
    let blockIndex: number | undefined;
    timings.forEach((timing, index) => {
      if (timing.blockIndex !== blockIndex) {
        blockIndex = timing.blockIndex;
        this.blocks.push({ element: this.spans[index]?.parentElement ?? null, header: headers.get(timing.blockIndex) ?? null, first: index, last: index });
      }
      this.blocks[this.blocks.length - 1]!.last = index;
    });
    this.blockFirst = Int32Array.from(this.blocks, (block) => block.first);
    this.blockLast = Int32Array.from(this.blocks, (block) => block.last);
  }

  /** The active word after marking, or null before the first word. */
  mark(timeMs: number): HTMLElement | null {
    // A seek back into a pause must unmark what follows it, so a pause is not skipped.
    const found = lastStartedWord(this.timings, timeMs);
    if (found !== this.marks.found) this.apply(found);
    const word = this.spans[found] ?? null;
    if (word !== this.active) {
      this.active?.removeAttribute("data-active-word");
      word?.setAttribute("data-active-word", "true");
      this.active = word;
    }
    return word;
  }

  private apply(found: number): void {
    const before = this.marks;
    const after: Marks = { found, blocks: countAtMost(this.blockLast, found), headers: countAtMost(this.blockFirst, found) };
    // Blocks and headers whose mark can change: those between the old and new counts.
    const from = Math.min(before.blocks, after.blocks, before.headers, after.headers);
    const to = Math.min(this.blocks.length, Math.max(before.blocks, after.blocks, before.headers, after.headers));
    for (let index = from; index < to; index += 1) {
      const block = this.blocks[index]!;
      if (index < after.blocks !== index < before.blocks) setSpoken(block.element, index < after.blocks);
      if (index < after.headers !== index < before.headers) setSpoken(block.header, index < after.headers);
    }

    // Words carry marks one by one only in the block being spoken.
    const [firstBefore, lastBefore] = this.markedWords(before);
    const [firstAfter, lastAfter] = this.markedWords(after);
    for (let index = firstBefore; index <= lastBefore; index += 1) if (index < firstAfter || index > lastAfter) setSpoken(this.spans[index], false);
    for (let index = firstAfter; index <= lastAfter; index += 1) if (index < firstBefore || index > lastBefore) setSpoken(this.spans[index], true);
    this.marks = after;
  }

  /** The words marked one by one: those started in the first block not wholly spoken. */
  private markedWords(marks: Marks): [number, number] {
    const block = this.blocks[marks.blocks];
    if (!block || marks.found < block.first) return [0, -1];
    return [block.first, marks.found];
  }
}
