import "../../i18n/index.ts";
import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { useState } from "react";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { useOnboardingStore } from "../../app/stores/onboarding-store.ts";
import { FolderDialogHost, TOUR_CLOSE_FOLDER_DIALOG_EVENT } from "./folder-dialog-host.tsx";

afterEach(cleanup);
beforeEach(() => useOnboardingStore.getState().start());
afterEach(() => useOnboardingStore.getState().stop());

function Harness() {
  const [open, setOpen] = useState(true);
  return (
    <>
      <span data-testid="state">{open ? "open" : "closed"}</span>
      <FolderDialogHost open={open} onOpenChange={setOpen} />
    </>
  );
}

describe("the create-folder dialog while the tour runs", () => {
  it("signals the tour, locks Create and dismissal, and closes on the tour's event", () => {
    render(<Harness />);
    expect(useOnboardingStore.getState().lastEventName).toBe("folder-dialog-opened");
    fireEvent.change(screen.getByRole("textbox", { name: /Folder name/ }), { target: { value: "Biology" } });
    expect(screen.getByRole("button", { name: "Create" }).getAttribute("aria-disabled")).toBe("true");
    fireEvent.click(screen.getByRole("button", { name: "Cancel" }));
    fireEvent.keyDown(document.activeElement ?? document.body, { key: "Escape" });
    expect(screen.getByTestId("state").textContent).toBe("open");
    act(() => void document.dispatchEvent(new Event(TOUR_CLOSE_FOLDER_DIALOG_EVENT)));
    expect(screen.getByTestId("state").textContent).toBe("closed");
    expect(useOnboardingStore.getState().lastEventName).toBe("folder-dialog-closed");
  });

  it("closes when the tour ends, although it ignores Escape and Cancel meanwhile", () => {
    render(<Harness />);
    act(() => useOnboardingStore.getState().finish());
    expect(screen.getByTestId("state").textContent).toBe("closed");
  });
});
