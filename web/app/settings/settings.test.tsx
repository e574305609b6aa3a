import "../../i18n/index.ts";
import { act, cleanup, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { ApiError } from "../api/api-error.ts";
import { useAuthStore } from "../auth/auth-store.ts";
import { loadUser, saveTokens, saveUser, setTokenBackend } from "../auth/token-storage.ts";
import { installStubHost, removeStubHost } from "../desktop/testing/stub-host.ts";
import type { UserRecord } from "../records/user.ts";
import { ReadingVoiceCard, type ReadingVoiceList } from "./reading-voice-card.tsx";
import { SettingsDialog, type SettingsDialogProps } from "./settings-dialog.tsx";
import { changePasswordOrExplain, updateLocationAndKeep } from "./settings-requests.ts";
import { formatHotkey, keyCapsOf, SHORTCUT_ROWS, visibleShortcutGroups } from "./shortcuts.ts";
import { SupportTab } from "./support-tab.tsx";
import { TooltipProvider } from "../ui/tooltip.tsx";
import { telHref } from "./support-contacts.ts";

const FUTURE = "2099-01-01T00:00:00.000Z";
const TOKENS = { accessToken: "a", accessTokenExpiresAt: FUTURE, refreshToken: "r", refreshTokenExpiresAt: FUTURE, tokenType: "bearer" as const };
const USER: UserRecord = { id: "u1", email: "u@x.test", name: { firstName: "Una", lastName: "One", fullName: "Una One" }, role: "student", meta: {}, deleted: false, location: "" };

beforeEach(() => {
  localStorage.clear();
  sessionStorage.clear();
});
afterEach(() => {
  cleanup();
  removeStubHost();
  setTokenBackend(null);
});

describe("the account requests' messages", () => {
  const refusal = (status: number, body: unknown) => () => Promise.reject(new ApiError(status, body));
  it.each([
    ["401 without a body", refusal(401, null), "Your current password is incorrect."],
    ["403 with an empty message", refusal(403, { message: "  " }), "Your current password is incorrect."],
    ["400 with a message", refusal(400, { message: "Too short" }), "Too short"],
    ["400 with an error text only", refusal(400, { error: "Needs a digit" }), "Needs a digit"],
    ["400 with a message that is no text", refusal(400, { message: { html: "<b>x</b>" } }), "The new password doesn't meet the requirements."],
    ["429", refusal(429, null), "Too many attempts. Please wait and try again."],
    ["502 with an empty body", refusal(502, null), "API error 502"],
    ["a network failure", () => Promise.reject(new TypeError("Failed to fetch")), "Failed to fetch"],
  ])("password change refused: %s", async (_case, send, message) => {
    await expect(changePasswordOrExplain("old", "new", send)).rejects.toThrow(message);
  });

  it("a country the server took is kept in the stored sign-in, not only in this window", async () => {
    await saveTokens(TOKENS, false);
    await saveUser(USER, false);
    useAuthStore.setState({ user: USER, accessToken: "a", isAuthenticated: true });
    const send = vi.fn(() => Promise.resolve());
    await updateLocationAndKeep("US", send);
    expect(send).toHaveBeenCalledWith("US");
    expect(useAuthStore.getState().user?.location).toBe("US");
    expect((await loadUser())?.location).toBe("US");
    // Kept where the sign-in lives (this tab), not moved to the remembered storage.
    expect(localStorage.getItem("user")).toBeNull();
  });

  it("a refused country keeps the user as it was and carries the server's text", async () => {
    useAuthStore.setState({ user: USER, accessToken: "a", isAuthenticated: true });
    await expect(updateLocationAndKeep("GB", () => Promise.reject(new ApiError(422, { message: "Not allowed" })))).rejects.toThrow("Not allowed");
    await expect(updateLocationAndKeep("GB", () => Promise.reject(new ApiError(500, null)))).rejects.toThrow("API error 500");
    expect(useAuthStore.getState().user?.location).toBe("");
  });
});

describe("the shortcut reference", () => {
  it.each([
    ["Mod+K", false, "Ctrl+K"],
    ["Mod+K", true, "⌘ K"],
    ["Mod+↑ ↓ ← →", false, "Ctrl+↑ ↓ ← →"],
    ["/", true, "/"],
  ])("%s on %s Mac reads %s", (keys, mac, text) => {
    expect(formatHotkey(keys, mac)).toBe(text);
  });

  it("zoom keys are the reset keys with their last character replaced; 'then' splits the caps", () => {
    const [zoomIn, zoomOut, reset] = SHORTCUT_ROWS.filter((row) => row.groupKey === "settings.shortcutsDisplay");
    expect([zoomIn, zoomOut, reset].map((row) => keyCapsOf(row!, false))).toEqual([["Ctrl++"], ["Ctrl+-"], ["Ctrl+0"]]);
    expect(keyCapsOf(zoomIn!, true)).toEqual(["⌘ +"]);
    expect(keyCapsOf(SHORTCUT_ROWS.find((row) => row.keys === "G then S")!, false)).toEqual(["G", "S"]);
  });

  it.each([
    [{ noteTaker: true, desktopHost: false }, { Navigation: ["G then H", "G then S", "Escape"], Tables: 5 }],
    [{ noteTaker: true, desktopHost: true }, { Navigation: ["G then H", "G then S", "Escape"], Display: 3, Tables: 5 }],
    [{ noteTaker: false, desktopHost: false }, { Navigation: 5, Dashboard: 2, "Session Viewer": 9, Tables: 5 }],
  ])("viewer %o sees %o", (viewer, expected) => {
    const seen = Object.fromEntries(
      visibleShortcutGroups(viewer).map((group) => {
        const wanted = expected[group.group as keyof typeof expected];
        return [group.group, Array.isArray(wanted) ? group.rows.map((row) => row.keys) : group.rows.length];
      }),
    );
    expect(seen).toEqual(expected);
  });
});

function dialogProps(fields: Partial<SettingsDialogProps> = {}): SettingsDialogProps {
  return {
    open: true,
    onOpenChange: () => {},
    user: USER,
    releases: [],
    onChangePassword: () => Promise.resolve(),
    onUpdateLocation: () => Promise.resolve(),
    displayLanguage: "en-US",
    displayLanguages: [{ tag: "en-US", label: "English (US)" }],
    onDisplayLanguageChange: () => {},
    dateFormat: "auto",
    resolvedDateFormat: "YYYY-MM-DD",
    dateFormats: ["DD/MM/YYYY"],
    onDateFormatChange: () => {},
    textSize: "medium",
    textSizes: ["medium"],
    onTextSizeChange: () => {},
    bulletStyle: "disc",
    bulletStyles: ["disc"],
    onBulletStyleChange: () => {},
    zoomLevel: 100,
    zoomLevels: [100],
    onZoomLevelChange: () => {},
    ...fields,
  };
}

const currentTab = () => document.querySelector('[aria-current="page"]')?.getAttribute("data-tour");

describe("SettingsDialog", () => {
  it("opens on the requested tab, on the account tab without one, and shows 0.0.0 without releases", () => {
    const view = render(<SettingsDialog {...dialogProps({ initialTab: "shortcuts" })} />, { wrapper: TooltipProvider });
    expect(currentTab()).toBe("settings-tab-shortcuts");
    expect(screen.getByText("v0.0.0")).toBeTruthy();
    view.rerender(<SettingsDialog {...dialogProps({ open: false })} />);
    view.rerender(<SettingsDialog {...dialogProps({ initialTab: null })} />);
    expect(currentTab()).toBe("settings-tab-account");
    view.rerender(<SettingsDialog {...dialogProps({ initialTab: "whats-new" })} />);
    expect(currentTab()).toBe("settings-tab-whats-new");
  });

  it("while locked, Escape leaves it open and the close button closes it", () => {
    const onOpenChange = vi.fn();
    render(<SettingsDialog {...dialogProps({ dismissalLocked: true, onOpenChange })} />, { wrapper: TooltipProvider });
    fireEvent.keyDown(screen.getByRole("dialog"), { key: "Escape" });
    expect(onOpenChange).not.toHaveBeenCalled();
    fireEvent.click(screen.getByRole("button", { name: "Close settings" }));
    expect(onOpenChange).toHaveBeenCalledWith(false);
  });

  it("the password form: a mismatch alerts and blocks; success empties all three inputs", async () => {
    const onChangePassword = vi.fn(() => Promise.resolve());
    render(<SettingsDialog {...dialogProps({ onChangePassword })} />, { wrapper: TooltipProvider });
    const [current, next, confirmation] = ["Current password *", "New password *", "Confirm new password *"].map((label) => screen.getByLabelText(label) as HTMLInputElement);
    const submit = screen.getByRole("button", { name: "Change password" }) as HTMLButtonElement;
    fireEvent.change(current!, { target: { value: "old-secret" } });
    fireEvent.change(next!, { target: { value: "new-secret" } });
    fireEvent.change(confirmation!, { target: { value: "new-secreT" } });
    expect(screen.getByRole("alert").textContent).toBe("New passwords don't match.");
    expect(submit.disabled).toBe(true);
    fireEvent.change(confirmation!, { target: { value: "" } });
    expect(screen.queryByRole("alert")).toBeNull();
    fireEvent.change(confirmation!, { target: { value: "new-secret" } });
    expect(submit.disabled).toBe(false);
    await act(async () => fireEvent.click(submit));
    expect(onChangePassword).toHaveBeenCalledWith("old-secret", "new-secret");
    await waitFor(() => expect([current, next, confirmation].map((input) => input!.value)).toEqual(["", "", ""]));
  });

  it("the customisation tab has no reading voice without a session, and no zoom row in a browser", () => {
    render(<SettingsDialog {...dialogProps({ initialTab: "customisation" })} />, { wrapper: TooltipProvider });
    expect(screen.getByText("Display Language")).toBeTruthy();
    expect(screen.queryByText("Reading Voice")).toBeNull();
    expect(screen.queryByText("App Zoom")).toBeNull();
  });
});

describe("contact links", () => {
  const contacts = { email: "help@vantrel.test", phone: "+1 (555) 010-0199", liveChatUrl: "https://vantrel.test/chat", social: [] };

  it("keeps only + and digits in the dialling target", () => {
    expect(telHref(contacts.phone)).toBe("tel:+15550100199");
  });

  it("in the host, mail, telephone and chat go through the opener once each; in a browser mail stays a plain anchor", async () => {
    const host = installStubHost({ "plugin:opener|open_url": () => null });
    render(<SupportTab contacts={contacts} />);
    for (const name of ["help@vantrel.test", "+1 (555) 010-0199", "Click here to chat with support"]) fireEvent.click(screen.getByRole("link", { name }));
    await waitFor(() => expect(host.calls.map((call) => call.args?.url)).toEqual(["mailto:help@vantrel.test", "tel:+15550100199", "https://vantrel.test/chat"]));
    cleanup();
    removeStubHost();

    render(<SupportTab contacts={contacts} />);
    const mail = screen.getByRole("link", { name: "help@vantrel.test" });
    expect(fireEvent.click(mail)).toBe(true); // not prevented: the browser follows the anchor
    expect(mail.getAttribute("href")).toBe("mailto:help@vantrel.test");
  });
});

describe("ReadingVoiceCard", () => {
  const LIST: ReadingVoiceList = {
    voices: [
      { voiceId: "default", name: "Original recording" },
      { voiceId: "voice-ava", name: "Ava", description: "Calm and clear" },
    ],
    defaultVoiceId: "default",
  };
  let played: { url: string; paused: boolean; end(): void }[];
  beforeEach(() => {
    played = [];
    vi.stubGlobal(
      "Audio",
      class extends EventTarget {
        paused = false;
        constructor(readonly url: string) {
          super();
          played.push(this as never);
        }
        play = () => Promise.resolve();
        pause() {
          this.paused = true;
        }
        end() {
          this.dispatchEvent(new Event("ended"));
        }
      },
    );
  });

  const show = (fields: Partial<Parameters<typeof ReadingVoiceCard>[0]> = {}) =>
    render(
      <ReadingVoiceCard readingVoiceId="voice-ava" languageLabel="English (US)" onGetReadingVoices={() => Promise.resolve(LIST)} onPreviewVoice={(id) => Promise.resolve(`blob:${id}`)} onReadingVoiceChange={() => {}} {...fields} />,
    );
  const previewButton = () => screen.getByRole("button", { name: "Preview voice" });

  it("names the voice in effect; preview plays one sample, a second press stops it, leaving stops it", async () => {
    const view = show();
    await waitFor(() => expect(screen.getByText("Ava")).toBeTruthy());
    expect(screen.getByText("Default for English (US)")).toBeTruthy();
    await act(async () => fireEvent.click(previewButton()));
    expect(played.map((audio) => audio.url)).toEqual(["blob:voice-ava"]);
    expect(previewButton().getAttribute("aria-pressed")).toBe("true");
    await act(async () => fireEvent.click(previewButton()));
    expect(played[0]!.paused).toBe(true);
    expect(previewButton().getAttribute("aria-pressed")).toBe("false");

    await act(async () => fireEvent.click(previewButton()));
    act(() => played[1]!.end());
    expect(previewButton().getAttribute("aria-pressed")).toBe("false");
    await act(async () => fireEvent.click(previewButton()));
    view.unmount();
    expect(played[2]!.paused).toBe(true);
  });

  it.each([
    ["a failed list", { onGetReadingVoices: () => Promise.reject(new Error("503")) }, "Default voice"],
    ["the default voice in effect", { readingVoiceId: null }, "Original recording"],
  ])("%s: names the voice in effect and previews nothing", async (_case, fields, name) => {
    show(fields);
    await waitFor(() => expect((previewButton() as HTMLButtonElement).disabled).toBe(false));
    expect(document.querySelector('[data-slot="reading-voice-name"]')?.textContent).toBe(name);
    await act(async () => fireEvent.click(previewButton()));
    expect(played).toEqual([]);
  });
});
