import "../../i18n/index.ts";
import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import type { UserRecord } from "../records/user.ts";
import { formatDateTime, setCurrentDateFormat } from "../ui/format-date.ts";
import { ProfileView } from "./profile-view.tsx";

afterEach(() => {
  cleanup();
  setCurrentDateFormat("DD/MM/YYYY");
});

const VT_CREATED = "2025-10-08T09:30:00.000Z";
const PELLISOR_CREATED = "2024-03-02T14:05:00.000Z";

const user = (fields: Partial<UserRecord> = {}): UserRecord => ({
  id: "user-42",
  email: "sam@vantrel.test",
  name: { firstName: "Sam", lastName: "Student", fullName: "Sam Student" },
  role: "student",
  meta: { vt: { createdAt: VT_CREATED, updatedAt: VT_CREATED }, pellisor: { createdAt: PELLISOR_CREATED, updatedAt: PELLISOR_CREATED, isDeleted: false } },
  deleted: false,
  location: "CA",
  ...fields,
});

const show = (record: UserRecord) => render(<ProfileView user={record} onNavigateHome={() => {}} onLogout={() => {}} />);
const valueOf = (label: string) => screen.getByText(label).nextElementSibling!.textContent;
const identityLines = () => [...screen.getByRole("heading", { level: 2, name: /Sam|sam@/ }).parentElement!.children].map((element) => element.textContent);

describe("ProfileView", () => {
  it.each([
    ["a full record", user(), ["Sam Student", "Student"], { Email: "sam@vantrel.test", "First name": "Sam", "Last name": "Student", Location: "CA", "Member since": formatDateTime(VT_CREATED) }],
    [
      "no location, names or own creation time",
      user({ location: "", name: { firstName: null, lastName: null, fullName: "sam@vantrel.test" }, meta: { pellisor: { createdAt: PELLISOR_CREATED, updatedAt: PELLISOR_CREATED, isDeleted: false } } }),
      ["sam@vantrel.test", "Student"],
      { "First name": "-", "Last name": "-", Location: "-", "Member since": formatDateTime(PELLISOR_CREATED) },
    ],
    ["neither creation time", user({ meta: {} }), ["Sam Student", "Student"], { "Member since": "—" }],
    ["a role of two words", user({ role: "service provider" }), ["Sam Student", "Service Provider"], {}],
    ["no role", user({ role: "" }), ["Sam Student"], {}],
  ])("%s", (_name, record, identity, rows) => {
    show(record);
    expect(identityLines()).toEqual(identity);
    for (const [label, value] of Object.entries(rows)) expect(valueOf(label), label).toBe(value);
  });

  it("shows the identifier at the tenth press on the name, and redraws the date when the format changes", () => {
    show(user());
    const name = screen.getByRole("heading", { name: "Sam Student" });
    for (let press = 0; press < 9; press += 1) fireEvent.click(name);
    expect(screen.queryByText("user-42")).toBeNull();
    fireEvent.click(name);
    expect(screen.getByText("user-42").className).toContain("font-mono");
    fireEvent.click(name);
    expect(screen.getAllByText("user-42")).toHaveLength(1);

    act(() => setCurrentDateFormat("YYYY-MM-DD"));
    expect(valueOf("Member since")).toMatch(/^2025-10-08, /);
  });

  it("goes back and signs out through its callbacks", () => {
    const onNavigateHome = vi.fn();
    const onLogout = vi.fn();
    render(<ProfileView user={user()} onNavigateHome={onNavigateHome} onLogout={onLogout} />);
    fireEvent.click(screen.getByRole("button", { name: "Back" }));
    fireEvent.click(screen.getByRole("button", { name: "Sign out" }));
    expect([onNavigateHome.mock.calls.length, onLogout.mock.calls.length]).toEqual([1, 1]);
    expect(screen.getByRole("region", { name: "Account" })).toBeTruthy();
  });
});
