// The browser suite's waits. Every wait is on a condition and ends as soon as it holds; these
// are only how long a wait may last before the test fails, sized for a busy two-core machine.

/** From navigation to the page's first paint (a built app starts cold in a fresh context). */
export const FIRST_PAINT_MS = 45_000;
/** Any later expectation: a click's effect, a request answered, a route changed. */
export const EXPECT_MS = 15_000;
/** One whole test, fixtures included. */
export const TEST_MS = 180_000;
/** A PDF's first page or its load error: the reader's worker starts cold in every context. */
export const DOCUMENT_LOAD_MS = FIRST_PAINT_MS;
/** A page's localStorage reaching the profile on disk: the browser commits it late, and at most about once a minute. */
export const DISK_COMMIT_MS = 150_000;
