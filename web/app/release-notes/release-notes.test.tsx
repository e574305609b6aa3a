import "../../i18n/index.ts";
import { cleanup, render, screen, within } from "@testing-library/react";
import { CaptionsIcon, ShieldAlertIcon, SparklesIcon, WrenchIcon } from "lucide-react";
import { afterEach, describe, expect, it } from "vitest";
import { BUILT_IN_RELEASE_NOTES, newestVersion, parseReleaseNotes, ReleaseNotesView, sectionBadgeFor, stripInlineMarkdown, RELEASES } from "./index.ts";

afterEach(cleanup);

const release = (fields: Partial<ReturnType<typeof parseReleaseNotes>[number]>) => ({ version: "1.0.0", date: "May 1, 2026", intro: [], highlights: [], sections: [], ...fields });
const section = (title: string, fields: { body?: string[]; items?: string[] } = {}) => ({ title, body: [], items: [], ...fields });

describe("parseReleaseNotes", () => {
  it.each([
    ["a title line and an empty Unreleased block give nothing", "# Notes\n\n## Unreleased\n- stray item\n\n## v1.0.0 - May 1, 2026\n- Item", [release({ highlights: ["Item"] })]],
    ["a heading without a version starts no release before the first one", "## Notes\nText before\n## v1.0.0 -May 1, 2026", [release({})]],
    ["a heading without a version inside a release is a paragraph line", "## v1.0.0 - May 1, 2026\n## Notes\ntext", [release({ intro: ["Notes text"] })]],
    [
      "three lines make one paragraph and --- splits them",
      "## v1.0.0  -  May 1, 2026  \n### Story\n  one\ntwo  \nthree\n---\nfour",
      [release({ sections: [section("Story", { body: ["one two three", "four"] })] })],
    ],
    [
      "items go to the open section, or are highlights before the first one",
      "## v2.0.0 - June 2, 2026\nIntro\n- Highlight\n###  Bug Fixes \n- Fix\n\nAfter\n## v1.0.0 - May 1, 2026\n### Empty",
      [
        release({ version: "2.0.0", date: "June 2, 2026", intro: ["Intro"], highlights: ["Highlight"], sections: [section("Bug Fixes", { items: ["Fix"], body: ["After"] })] }),
        release({ sections: [section("Empty")] }),
      ],
    ],
    ["an empty text has no release", "", []],
  ])("%s", (_name, text, expected) => {
    expect(parseReleaseNotes(text)).toEqual(expected);
  });

  it("reads the built-in notes as 2.1.0 then 2.0.0 with their sections", () => {
    const [newest, older, ...rest] = parseReleaseNotes(BUILT_IN_RELEASE_NOTES);
    expect(rest).toEqual([]);
    expect([newest!.version, newest!.date, older!.version, older!.date]).toEqual(["2.1.0", "September 9, 2026", "2.0.0", "August 17, 2026"]);
    expect(newest!.sections.map((entry) => entry.title)).toEqual(["Recording and capture", "Refinements", "Bug Fixes"]);
    expect(newest!.sections.every((entry) => entry.body.length === 0 && entry.items.length > 0)).toBe(true);
    expect(older!.intro).toHaveLength(4);
    expect(older!.sections.map((entry) => entry.title)).toEqual([
      "Introducing Podium",
      "Study tools",
      "Notes and accessibility",
      "Recording and capture",
      "Sharing and collaboration",
      "Live captioning",
      "Refinements",
    ]);
    const [podium, ...listed] = older!.sections;
    expect(podium!.items).toEqual([]);
    expect(podium!.body.length).toBeGreaterThan(0);
    expect(listed.every((entry) => entry.body.length === 0 && entry.items.length > 0)).toBe(true);
    expect(newestVersion(RELEASES)).toBe("2.1.0");
    expect(newestVersion([])).toBe("0.0.0");
  });
});

describe("stripInlineMarkdown", () => {
  it.each([
    ["**Faster** start _Linux only_", "Faster start Linux only"],
    ["snake_case_name stays", "snake_case_name stays"],
    ["**bold** and **more**", "bold and more"],
    ["a lone ** marker", "a lone  marker"],
    ["(_note_), and _two words_.", "(note), and two words."],
    ["**_both_**", "both"],
    ["no markers", "no markers"],
  ])("%j shows %j", (text, shown) => {
    expect(stripInlineMarkdown(text)).toBe(shown);
  });
});

describe("sectionBadgeFor", () => {
  it.each([
    [" Bug Fixes ", ShieldAlertIcon],
    ["LIVE CAPTIONING", CaptionsIcon],
    ["improvements", WrenchIcon],
    ["Something else", SparklesIcon],
    ["constructor", SparklesIcon],
  ])("%j", (title, icon) => {
    expect(sectionBadgeFor(title)).toBe(icon);
  });
});

describe("ReleaseNotesView", () => {
  it("says the notes could not be loaded when there are none", () => {
    render(<ReleaseNotesView releases={parseReleaseNotes("")} />);
    expect(screen.getByRole("status").textContent).toBe("Release notes couldn't be loaded.");
  });

  it("shows the newest release in full and the older ones under Previous Updates, as plain text", () => {
    const text = "## v2.0.0 - June 2, 2026\nSay **hello**\n###  Bug Fixes \n- **Faster** start _Linux only_\n## v1.0.0 - May 1, 2026\n- keep snake_case_name";
    render(<ReleaseNotesView releases={parseReleaseNotes(text)} />);
    expect(screen.getByRole("heading", { name: "What's New" }).parentElement!.textContent).toBe("What's Newv2.0.0");
    expect(screen.getByText("Released June 2, 2026")).toBeTruthy();
    expect(screen.getByText("Say hello")).toBeTruthy();
    const badge = screen.getByText("Bug Fixes");
    expect(badge.textContent).toBe("Bug Fixes");
    expect(badge.querySelector("svg")!.getAttribute("class")).toContain("lucide-shield-alert");
    expect(screen.getByText("Faster start Linux only").tagName).toBe("LI");
    const previous = screen.getByRole("heading", { name: "Previous Updates" }).parentElement!;
    expect(within(previous).getByRole("heading", { name: "v1.0.0" })).toBeTruthy();
    expect(within(previous).getByText("May 1, 2026")).toBeTruthy();
    expect(within(previous).getByText("keep snake_case_name")).toBeTruthy();
  });
});
