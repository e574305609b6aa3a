// The release notes' Markdown subset: "## v<version> - <date>" starts a release, "### <title>" a
// section, "- " an item, an empty line or "---" ends a paragraph; the rest is paragraph text.

export interface ReleaseSection {
  title: string;
  body: string[];
  items: string[];
}

export interface Release {
  version: string;
  date: string;
  intro: string[];
  highlights: string[];
  sections: ReleaseSection[];
}

const RELEASE_HEADING = /^## v(\S+)\s*-\s*(.*)$/;
const SECTION_HEADING = "### ";
const ITEM = "- ";

/** The releases of the text in its order (newest first as written). */
export function parseReleaseNotes(text: string): Release[] {
  const releases: Release[] = [];
  let release: Release | null = null;
  let section: ReleaseSection | null = null;
  let buffer: string[] = [];

  const flush = () => {
    if (buffer.length === 0) return;
    const paragraph = buffer.join(" ");
    buffer = [];
    if (section) section.body.push(paragraph);
    else release?.intro.push(paragraph);
  };
  const closeSection = () => {
    flush();
    if (section && release) release.sections.push(section);
    section = null;
  };

  for (const raw of text.split("\n")) {
    const line = raw.trim();
    const heading = RELEASE_HEADING.exec(line);
    if (heading) {
      closeSection();
      if (release) releases.push(release);
      release = { version: heading[1]!, date: heading[2]!.trim(), intro: [], highlights: [], sections: [] };
      continue;
    }
    if (!release) continue;
    if (line.startsWith(SECTION_HEADING)) {
      closeSection();
      section = { title: line.slice(SECTION_HEADING.length).trim(), body: [], items: [] };
    } else if (line.startsWith(ITEM)) {
      flush();
      const item = line.slice(ITEM.length).trim();
      if (section) section.items.push(item);
      else release.highlights.push(item);
    } else if (line === "" || line === "---") {
      flush();
    } else {
      const text = line.replace(/^#+\s*/, "");
      if (text !== "") buffer.push(text);
    }
  }
  closeSection();
  if (release) releases.push(release);
  return releases;
}

/** The shown text of an item or paragraph: bold and italic markers removed, nothing else. */
export function stripInlineMarkdown(text: string): string {
  return text
    .replace(/\*\*(.+?)\*\*/g, "$1")
    .replace(/(?<![\p{L}\p{N}])_(.+?)_(?![\p{L}\p{N}])/gu, "$1")
    .replaceAll("**", "");
}

/** The application's version as the notes give it: the newest release's, else "0.0.0". */
export function newestVersion(releases: readonly Release[]): string {
  return releases[0]?.version ?? "0.0.0";
}
