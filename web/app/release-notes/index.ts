import { BUILT_IN_RELEASE_NOTES } from "./built-in-notes.ts";
import { parseReleaseNotes } from "./parse.ts";

export { BUILT_IN_RELEASE_NOTES } from "./built-in-notes.ts";
export { newestVersion, parseReleaseNotes, stripInlineMarkdown, type Release, type ReleaseSection } from "./parse.ts";
export { ReleaseNotesView } from "./release-notes-view.tsx";
export { sectionBadgeFor } from "./section-badge.ts";

/** This build's releases, parsed once when the interface loads. */
export const RELEASES = parseReleaseNotes(BUILT_IN_RELEASE_NOTES);
