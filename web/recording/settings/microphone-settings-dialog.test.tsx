// The microphone dialog: Apply hands on a changed device (unless changing is off) and closes;
// the control bar's position is offered only to callers that pass it.
import "../../i18n/index.ts";
import { cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { device } from "../audio/audio-test-doubles.ts";
import { MicrophoneSettingsDialog, type MicrophoneSettingsDialogProps } from "./microphone-settings-dialog.tsx";

afterEach(cleanup);

function open(props: Partial<MicrophoneSettingsDialogProps> = {}) {
  const all: MicrophoneSettingsDialogProps = { open: true, onOpenChange: vi.fn(), devices: [device("a", "Desk mic"), device("b", "")], selectedDeviceId: "a", onDeviceChange: vi.fn(), ...props };
  render(<MicrophoneSettingsDialog {...all} />);
  return all;
}

async function choose(label: string) {
  const trigger = screen.getByRole("combobox");
  fireEvent.pointerDown(trigger, { button: 0, ctrlKey: false, pointerType: "mouse" });
  fireEvent.click(await screen.findByRole("option", { name: label }));
}

describe("microphone settings", () => {
  it.each([
    ["a changed device is applied", {}, "Microphone b", ["b"]],
    ["the same device is not", {}, "Desk mic", []],
    ["nothing changes while changing is off", { deviceChangeDisabled: true }, null, []],
  ] as const)("%s, and Apply closes", async (_name, extra, label, applied) => {
    const dialog = open(extra);
    expect(screen.getByRole("dialog", { name: "Recording settings" }).textContent).toContain("Choose the microphone to record with.");
    if (label) await choose(label);
    fireEvent.click(screen.getByRole("button", { name: "Apply" }));
    expect((dialog.onDeviceChange as ReturnType<typeof vi.fn>).mock.calls.map((call) => call[0])).toEqual(applied);
    expect(dialog.onOpenChange).toHaveBeenCalledWith(false);
  });

  it("shows the placeholder without devices, and the control bar only when asked", () => {
    open({ devices: [], selectedDeviceId: "" });
    expect(screen.getByRole("combobox").textContent).toBe("No microphone found");
    expect(screen.queryByText("Control bar")).toBeNull();
    cleanup();
    const onChange = vi.fn();
    open({ controlBarPosition: { value: "docked", onChange } });
    fireEvent.click(screen.getByRole("radio", { name: "Floating" }));
    fireEvent.click(screen.getByRole("button", { name: "Apply" }));
    expect(onChange).toHaveBeenCalledWith("floating");
  });
});
