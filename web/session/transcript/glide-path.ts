// A long auto-scroll glide passes over sections it shows only for a frame or two: they skip
// rendering until it rests, so each frame on the way lays out and paints no new words.

/** Beyond this many heights of the view from where a glide starts and ends, sections are passed over. */
const KEPT_VIEWS = 1;
/** No scroll for this long ends the glide where "scrollend" is not sent. */
const QUIET_MS = 150;

export class GlidePath {
  private passed: HTMLElement[] = [];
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
   * Marks the sections wholly between the view now and the view at `targetTop`, with a view's margin
   * at each end; `onRest` is called once the glide rests there, unless it is overtaken or the reader
   * scrolls first. A glide that passes over nothing is not followed.
   */
  begin(targetTop: number, onRest?: () => void): void {
    this.end();
    const view = this.area.clientHeight;
    const from = this.area.scrollTop;
    const low = Math.min(from, targetTop) + view * (1 + KEPT_VIEWS);
    const high = Math.max(from, targetTop) - view * KEPT_VIEWS;
    if (high <= low) return;
    const offset = from - this.area.getBoundingClientRect().top;
    for (const section of this.sections) {
      const box = section.getBoundingClientRect();
      if (box.top + offset >= low && box.bottom + offset <= high) this.passed.push(section);
    }
    if (this.passed.length === 0) return;
    for (const section of this.passed) section.setAttribute("data-passed-over", "true");
    this.onRest = onRest;
    this.area.addEventListener("scroll", this.onScroll);
    this.area.addEventListener("scrollend", this.rest);
    this.onScroll();
    this.quiet = setTimeout(this.whenQuiet, QUIET_MS);
  }

  /** Shows every passed section again: the glide rested, was overtaken, or the reader scrolled. */
  readonly end = (): void => {
    clearTimeout(this.quiet);
    this.onRest = undefined;
    this.area.removeEventListener("scroll", this.onScroll);
    this.area.removeEventListener("scrollend", this.rest);
    for (const section of this.passed) section.removeAttribute("data-passed-over");
    this.passed = [];
  };
}
