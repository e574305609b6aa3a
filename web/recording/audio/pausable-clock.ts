// A wall-clock timer that leaves pauses out, for recorders whose own media time the page cannot
// read while recording.
export class PausableClock {
  private startedAt: number | null = null;
  private pausedTotal = 0;
  private pausedAt: number | null = null;

  constructor(private readonly now: () => number = () => Date.now()) {}

  start(): void {
    this.startedAt = this.now();
    this.pausedTotal = 0;
    this.pausedAt = null;
  }

  pause(): void {
    if (this.startedAt !== null && this.pausedAt === null) this.pausedAt = this.now();
  }

  resume(): void {
    if (this.pausedAt === null) return;
    this.pausedTotal += this.now() - this.pausedAt;
    this.pausedAt = null;
  }

  reset(): void {
    this.startedAt = null;
    this.pausedTotal = 0;
    this.pausedAt = null;
  }

  get isRunning(): boolean {
    return this.startedAt !== null;
  }

  elapsedMs(): number {
    if (this.startedAt === null) return 0;
    const now = this.now();
    const paused = this.pausedTotal + (this.pausedAt === null ? 0 : now - this.pausedAt);
    // A clock set back answers 0, never a negative time.
    return Math.max(0, now - this.startedAt - paused);
  }

  elapsedSeconds(): number {
    return Math.floor(this.elapsedMs() / 1000);
  }
}
