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
  /** Position in the section list, or -1 for a block outside any section. */
  section: number;
  first: number;
  last: number;
}

/** What is marked for one "last started word": everything else follows from these counts. */
interface Marks {
  found: number;
  /** Sections, and blocks, whose every word has started; headers whose block's first word has. */
  sections: number;
  blocks: number;
  headers: number;
}

/**
 * Marks words and headers as spoken up to the word being spoken, or in a pause the one before it
 * (so a pause keeps the active word); touches only what changed since the last time.
 *
 * The mark is held at the highest level that is wholly spoken, and the colour inherits from it: a
 * spoken section is one mark, a spoken block in the section being spoken is one, and only the block
 * being spoken has its words marked one by one. A seek across three hours so writes a few hundred
 * attributes instead of one per word, and restyles no more than before.
 */
export class WordMarker {
  private marks: Marks = { found: -1, sections: 0, blocks: 0, headers: 0 };
  private active: HTMLElement | null = null;
  private readonly spans: HTMLElement[];
  private readonly blocks: Block[] = [];
  private readonly blockFirst: Int32Array;
  private readonly blockLast: Int32Array;
  private readonly sections: HTMLElement[] = [];
  private readonly sectionLast: Int32Array;
  private readonly sectionFirstBlock: number[] = [];

  constructor(
    container: HTMLElement,
    private readonly timings: readonly WordTiming[],
  ) {
    this.spans = Array.from(container.querySelectorAll<HTMLElement>("p.transcript-block > span"));
    const headers = new Map<number, HTMLElement>();
    for (const header of container.querySelectorAll<HTMLElement>("p.transcript-header")) headers.set(Number.parseInt(header.id, 10), header);
    const sectionOf = new Map<Element, number>();
    const sectionLast: number[] = [];
    let blockIndex: number | undefined;
    timings.forEach((timing, index) => {
      if (timing.blockIndex !== blockIndex) {
        blockIndex = timing.blockIndex;
        const element = this.spans[index]?.parentElement ?? null;
        const sectionElement = element?.parentElement?.closest<HTMLElement>(".transcript-section") ?? null;
        let section = -1;
        if (sectionElement && container.contains(sectionElement)) {
          section = sectionOf.get(sectionElement) ?? -1;
          if (section < 0) {
            section = this.sections.length;
            sectionOf.set(sectionElement, section);
            this.sections.push(sectionElement);
            this.sectionFirstBlock.push(this.blocks.length);
          }
        }
        this.blocks.push({ element, header: headers.get(timing.blockIndex) ?? null, section, first: index, last: index });
      }
      const block = this.blocks[this.blocks.length - 1]!;
      block.last = index;
      if (block.section >= 0) sectionLast[block.section] = index;
    });
    this.blockFirst = Int32Array.from(this.blocks, (block) => block.first);
    this.blockLast = Int32Array.from(this.blocks, (block) => block.last);
    this.sectionLast = Int32Array.from(sectionLast);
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
    const after: Marks = {
      found,
      sections: countAtMost(this.sectionLast, found),
      blocks: countAtMost(this.blockLast, found),
      headers: countAtMost(this.blockFirst, found),
    };

    const fewerSections = Math.min(before.sections, after.sections);
    const moreSections = Math.max(before.sections, after.sections);
    for (let section = fewerSections; section < moreSections; section += 1) setSpoken(this.sections[section], section < after.sections);

    // Blocks and headers whose mark can change: those between the old and new counts, and those
    // of the sections marked or unmarked whole (which carry their blocks' marks instead).
    let from = Math.min(before.blocks, after.blocks, before.headers, after.headers);
    let to = Math.max(before.blocks, after.blocks, before.headers, after.headers);
    if (fewerSections < moreSections) {
      from = Math.min(from, this.sectionFirstBlock[fewerSections]!);
      to = Math.max(to, this.sectionFirstBlock[moreSections] ?? this.blocks.length);
    }
    for (let index = from; index < Math.min(to, this.blocks.length); index += 1) {
      const block = this.blocks[index]!;
      const coveredBefore = block.section >= 0 && block.section < before.sections;
      const coveredAfter = block.section >= 0 && block.section < after.sections;
      const blockAfter = index < after.blocks && !coveredAfter;
      if (blockAfter !== (index < before.blocks && !coveredBefore)) setSpoken(block.element, blockAfter);
      const headerAfter = index < after.headers && !coveredAfter;
      if (headerAfter !== (index < before.headers && !coveredBefore)) setSpoken(block.header, headerAfter);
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
