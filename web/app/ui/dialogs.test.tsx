import "../../i18n/index.ts";
import { act, cleanup, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { useState } from "react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { ConfirmDialog } from "./confirm-dialog.tsx";
import { FormDialog } from "./form-dialog.tsx";

afterEach(cleanup);

const describedBy = (element: HTMLElement) =>
  (element.getAttribute("aria-describedby") ?? "")
    .split(/\s+/)
    .map((id) => document.getElementById(id)?.textContent ?? "")
    .join(" ")
    .trim();

describe("FormDialog", () => {
  function renderForm(props: Partial<Parameters<typeof FormDialog>[0]> = {}) {
    const onSubmit = vi.fn();
    render(
      <FormDialog open onOpenChange={() => {}} title="Rename folder" onSubmit={onSubmit} {...props}>
        <input aria-label="Name" />
      </FormDialog>,
    );
    return { onSubmit, submit: screen.getByRole("button", { name: props.loadingLabel ? String(props.loadingLabel) : "Save" }) };
  }

  it("keeps a blocked submit focusable, described by its reason, and ignores submissions", () => {
    const { onSubmit, submit } = renderForm({ submitDisabled: true, submitDisabledReason: "Enter a name first" });
    expect((submit as HTMLButtonElement).disabled).toBe(false);
    expect(submit.getAttribute("aria-disabled")).toBe("true");
    expect(describedBy(submit)).toBe("Enter a name first");
    submit.focus();
    expect(document.activeElement).toBe(submit);
    fireEvent.click(submit);
    fireEvent.submit(screen.getByRole("textbox", { name: "Name" }).closest("form")!);
    expect(onSubmit).not.toHaveBeenCalled();
  });

  it("keeps what was typed and the focus when the side panel unfolds", () => {
    function Unfolding() {
      const [unfolded, setUnfolded] = useState(false);
      return (
        <FormDialog open onOpenChange={() => {}} title="Share" onSubmit={() => {}} sidePanelLayout={unfolded} sidePanel={<p>Selected people</p>}>
          <Uncontrolled />
          <button type="button" onClick={() => setUnfolded(true)}>
            Unfold
          </button>
        </FormDialog>
      );
    }
    const Uncontrolled = () => <input aria-label="Typed" />;
    render(<Unfolding />);
    const typed = screen.getByRole("textbox", { name: "Typed" }) as HTMLInputElement;
    fireEvent.change(typed, { target: { value: "Pat Sample" } });
    typed.focus();
    act(() => screen.getByRole("button", { name: "Unfold" }).click());
    expect(screen.getByText("Selected people")).toBeTruthy();
    expect(screen.getByRole("textbox", { name: "Typed" })).toBe(typed);
    expect(typed.value).toBe("Pat Sample");
    expect(document.activeElement).toBe(typed);
  });

  it("without a reason shows none; an open submit passes the event on", () => {
    const { onSubmit, submit } = renderForm();
    expect(submit.hasAttribute("aria-disabled")).toBe(false);
    expect(submit.hasAttribute("aria-describedby")).toBe(false);
    fireEvent.click(submit);
    expect(onSubmit).toHaveBeenCalledTimes(1);
    expect(onSubmit.mock.calls[0]![0]).toHaveProperty("type", "submit");
  });

  it("while loading disables both buttons and shows the loading label as busy", () => {
    const { onSubmit, submit } = renderForm({ loading: true, loadingLabel: "Saving..." });
    expect((submit as HTMLButtonElement).disabled).toBe(true);
    expect(submit.getAttribute("aria-busy")).toBe("true");
    expect(submit.getAttribute("aria-live")).toBe("polite");
    expect((screen.getByRole("button", { name: "Cancel" }) as HTMLButtonElement).disabled).toBe(true);
    fireEvent.submit(submit.closest("form")!);
    expect(onSubmit).not.toHaveBeenCalled();
  });
});

describe("ConfirmDialog dismissal", () => {
  it.each([
    [{ loading: true }, false],
    [{ dismissalLocked: true }, false],
    [{}, true],
  ])("with %j Escape closes: %s", (props, closes) => {
    const onOpenChange = vi.fn();
    render(<ConfirmDialog open onOpenChange={onOpenChange} title="Delete session?" onConfirm={() => {}} {...props} />);
    fireEvent.keyDown(screen.getByRole("dialog"), { key: "Escape" });
    expect(onOpenChange).toHaveBeenCalledTimes(closes ? 1 : 0);
  });

  it("draws no footer without cancel and confirm, and a destructive confirm when asked", () => {
    const { rerender } = render(<ConfirmDialog open onOpenChange={() => {}} title="Done" cancelLabel={null} />);
    expect(screen.queryAllByRole("button")).toEqual([]);
    rerender(<ConfirmDialog open onOpenChange={() => {}} title="Delete?" confirmVariant="destructive" confirmLabel="Delete" onConfirm={() => {}} />);
    expect(screen.getByRole("button", { name: "Delete" }).dataset.variant).toBe("destructive");
  });
});

describe("focus after closing", () => {
  function Harness({ removeOpener, onClosed }: { removeOpener: boolean; onClosed: () => void }) {
    const [open, setOpen] = useState(false);
    const [openerShown, setOpenerShown] = useState(true);
    return (
      <main id="main-content" tabIndex={-1}>
        {openerShown && <button onClick={() => setOpen(true)}>Delete row</button>}
        <ConfirmDialog
          open={open}
          onOpenChange={setOpen}
          title="Delete row?"
          onConfirm={() => {
            if (removeOpener) setOpenerShown(false);
            setOpen(false);
          }}
          onClosed={onClosed}
        />
      </main>
    );
  }

  it.each([
    [false, "the opener"],
    [true, "the content region"],
  ])("removed opener %s: the focus goes to %s", async (removeOpener) => {
    const onClosed = vi.fn();
    render(<Harness removeOpener={removeOpener} onClosed={onClosed} />);
    const opener = screen.getByRole("button", { name: "Delete row" });
    opener.focus();
    fireEvent.click(opener);
    const confirm = await screen.findByRole("button", { name: "Confirm" });
    await waitFor(() => expect(screen.getByRole("dialog").contains(document.activeElement)).toBe(true));
    act(() => fireEvent.click(confirm));
    await waitFor(() => expect(onClosed).toHaveBeenCalledTimes(1));
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(document.activeElement).toBe(removeOpener ? document.getElementById("main-content") : opener);
  });
});
