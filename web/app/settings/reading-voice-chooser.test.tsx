import "../../i18n/index.ts";
import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { useRef, useState } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { ReadingVoiceChooser, type ReadingVoiceChooserProps } from "./reading-voice-chooser.tsx";

const VOICES = [
  { voiceId: "default", name: "Original recording", description: "The recording's own voice" },
  { voiceId: "voice-ava", name: "Ava", description: "Calm and clear" },
  { voiceId: "voice-leo", name: "Leo", description: "Warm and steady" },
];

/** Audio elements as the chooser makes them, with their play and pause calls. */
class FakeAudio extends EventTarget {
  static made: FakeAudio[] = [];
  paused = true;
  constructor(readonly src: string) {
    super();
    FakeAudio.made.push(this);
  }
  play() {
    this.paused = false;
    return Promise.resolve();
  }
  pause() {
    this.paused = true;
  }
}

beforeEach(() => {
  FakeAudio.made = [];
  vi.stubGlobal("Audio", FakeAudio);
});
afterEach(() => {
  cleanup();
  vi.unstubAllGlobals();
});

function Harness(props: Partial<ReadingVoiceChooserProps> & { onConfirmed?: (id: string) => void }) {
  const [open, setOpen] = useState(false);
  const opener = useRef<HTMLButtonElement>(null);
  return (
    <>
      <button ref={opener} onClick={() => setOpen(true)}>
        Change
      </button>
      <ReadingVoiceChooser open={open} onClose={() => setOpen(false)} voices={VOICES} defaultVoiceId="default" displayLanguageName="English" onConfirm={props.onConfirmed ?? (() => {})} returnFocusRef={opener} {...props} />
    </>
  );
}

const option = (id: string) => document.querySelector(`[role='option'][data-voice-id='${id}']`)!;

describe("ReadingVoiceChooser", () => {
  it("opens on the default voice when none is chosen, confirms the picked one as \"Use {{name}}\" and gives focus back", async () => {
    const confirmed = vi.fn();
    render(<Harness onConfirmed={confirmed} />);
    const opener = screen.getByRole("button", { name: "Change" });
    opener.focus();
    fireEvent.click(opener);
    expect(screen.getByText("Voices available in English")).toBeTruthy();
    expect(option("default").getAttribute("aria-selected")).toBe("true");
    expect(option("default").textContent).toContain("Default");
    expect(screen.getByRole("button", { name: "Use Original recording" })).toBeTruthy();

    fireEvent.click(screen.getByRole("button", { name: "Select voice: Leo" }));
    expect(option("voice-leo").getAttribute("aria-selected")).toBe("true");
    // The badge stays on the voice in effect.
    expect(option("voice-leo").textContent).not.toContain("Default");
    fireEvent.click(screen.getByRole("button", { name: "Use Leo" }));
    expect(confirmed).toHaveBeenCalledWith("voice-leo");
    expect(screen.queryByRole("dialog")).toBeNull();
    await act(() => new Promise((resolve) => setTimeout(resolve, 20)));
    expect(document.activeElement).toBe(opener);
  });

  it("disables the confirm button for an id that is not in the list", () => {
    render(<ReadingVoiceChooser open onClose={() => {}} voices={VOICES} defaultVoiceId="default" selectedVoiceId="voice-gone" displayLanguageName="English" onConfirm={() => {}} />);
    const confirm = screen.getAllByRole("button", { name: "Choose a reading voice" }).at(-1)!;
    expect(confirm.hasAttribute("disabled")).toBe(true);
  });

  it("plays one preview at a time, stops it on a second press, and drops a sample that arrives after closing", async () => {
    const answers = new Map<string, (url: string) => void>();
    const onPreviewVoice = (voiceId: string) => new Promise<string>((resolve) => answers.set(voiceId, resolve));
    render(<Harness onPreviewVoice={onPreviewVoice} />);
    fireEvent.click(screen.getByRole("button", { name: "Change" }));

    fireEvent.click(screen.getByRole("button", { name: "Preview Ava" }));
    expect(screen.getByRole("button", { name: "Preview Ava" }).hasAttribute("disabled")).toBe(true);
    await act(async () => answers.get("voice-ava")!("https://samples.test/ava.mp3"));
    expect(FakeAudio.made.map((audio) => [audio.src, audio.paused])).toEqual([["https://samples.test/ava.mp3", false]]);

    fireEvent.click(screen.getByRole("button", { name: "Preview Leo" }));
    expect(FakeAudio.made[0]!.paused).toBe(true);
    await act(async () => answers.get("voice-leo")!("https://samples.test/leo.mp3"));
    expect(FakeAudio.made[1]!.paused).toBe(false);
    fireEvent.click(screen.getByRole("button", { name: "Stop preview of Leo" }));
    expect(FakeAudio.made[1]!.paused).toBe(true);

    fireEvent.click(screen.getByRole("button", { name: "Preview Ava" }));
    fireEvent.click(screen.getByRole("button", { name: "Cancel" }));
    await act(async () => answers.get("voice-ava")!("https://samples.test/late.mp3"));
    expect(FakeAudio.made).toHaveLength(2);
  });
});
