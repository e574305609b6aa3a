import { render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it } from "vitest";
import { i18n } from "../../i18n/index.ts";
import { NoteTakerPager } from "./note-taker-dashboard-page.tsx";

// Both groups read "Sessions per page" in every catalog, so the note-taker's text is made to
// differ here to tell which one names the choice.
const KEY = "noteTaker.sessionsPerPage";
const original = i18n.t(KEY);

afterEach(() => void i18n.addResource(i18n.language, "translation", KEY, original));

describe("the assigned sessions' pager", () => {
  it("names its page-size choice with the note-taker's own text and counts the filtered list", () => {
    i18n.addResource(i18n.language, "translation", KEY, "Assigned sessions per page");
    render(<NoteTakerPager page={1} totalPages={2} total={23} pageSize={20} onPage={() => {}} onPageSize={() => {}} />);
    expect(screen.getByRole("combobox", { name: "Assigned sessions per page" })).toBeTruthy();
    expect(screen.getByText("23 total")).toBeTruthy();
    expect(screen.getByText("Page 1 of 2", { selector: "span" })).toBeTruthy();
  });
});
