// A long auto-scroll glide starts a short way from the word: gliding across everything between,
// each section it passes would be laid out and painted for a frame or two in which no word could
// be read at that speed.

/** A glide covers at most this many heights of the view; from farther it first jumps this near. */
const GLIDE_VIEWS = 2;
/** No scroll for this long ends the glide where "scrollend" is not sent. */
const QUIET_MS = 150;

export class GlidePath {
  private quiet: ReturnType<typeof setTimeout> | undefined;
  private lastScroll = 0;
  private onRest: (() => void) | undefined;
  // One timer for the whole glide, not one per scroll event of every frame.
  private readonly onScroll = () => void (this.lastScroll = Date.now());
  private readonly whenQuiet = () => {
    const left = this.lastScroll + QUIET_MS - Date.now();
    if (left > 0) this.quiet = setTimeout(this.whenQuiet, left);
    else this.rest();
  };
  private readonly rest = () => {
    const onRest = this.onRest;
    this.end();
    onRest?.();
  };

  constructor(
    private readonly area: HTMLElement,
    private readonly sections: readonly HTMLElement[],
  ) {}

  /**
   * Lays out the sections beside the word's own (which measuring the word lays out) before the glide
   * begins: laid out as each scrolls into view, they would cost a long frame apiece on the way in.
   * Measuring lays out a skipped section without changing its `content-visibility`, which would
   * rebuild its whole layout tree.
   */
  land(word: HTMLElement): void {
    const at = this.sections.findIndex((section) => section.contains(word));
    if (at < 0) return;
    for (const section of [this.sections[at - 1], this.sections[at + 1]]) section?.lastElementChild?.getBoundingClientRect();
  }

  /**
   * Jumps to within the glide's reach of `targetTop` when it is farther; `onRest` is then called once
   * the glide rests there, unless it is overtaken or the reader scrolls first (the sections shown on
   * the way stood in at an estimated height, which can move the word). A glide within reach is not
   * followed.
   */
  begin(targetTop: number, onRest?: () => void): void {
    this.end();
    const reach = this.area.clientHeight * GLIDE_VIEWS;
    const from = this.area.scrollTop;
    if (Math.abs(targetTop - from) <= reach) return;
    this.area.scrollTop = targetTop > from ? targetTop - reach : targetTop + reach;
    this.onRest = onRest;
    this.area.addEventListener("scroll", this.onScroll);
    this.area.addEventListener("scrollend", this.rest);
    this.onScroll();
    this.quiet = setTimeout(this.whenQuiet, QUIET_MS);
  }

  /** Forgets the glide: it rested, was overtaken, or the reader scrolled. */
  readonly end = (): void => {
    clearTimeout(this.quiet);
    this.onRest = undefined;
    this.area.removeEventListener("scroll", this.onScroll);
    this.area.removeEventListener("scrollend", this.rest);
  };
}
