import { cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { ListCheckbox } from "./checkbox.tsx";

afterEach(cleanup);

describe("list checkbox", () => {
  it.each([
    ["unchecked, a press asks for checked", false, false, [[true]], "false"],
    ["checked, a press asks for unchecked", true, false, [[false]], "true"],
    ["disabled, a press asks nothing", false, true, [], "false"],
  ] as const)("%s", (_name, checked, disabled, asked, ariaChecked) => {
    const onCheckedChange = vi.fn();
    render(<ListCheckbox aria-label="Select Cell Biology" checked={checked} disabled={disabled} onCheckedChange={onCheckedChange} />);
    const box = screen.getByRole("checkbox", { name: "Select Cell Biology" });
    expect(box.getAttribute("aria-checked")).toBe(ariaChecked);
    expect(box.querySelector("svg") !== null).toBe(checked);
    fireEvent.click(box);
    expect(onCheckedChange.mock.calls).toEqual(asked);
  });

  it("Enter does not press it, as it does not a checkbox", () => {
    render(<ListCheckbox aria-label="Select" checked={false} onCheckedChange={vi.fn()} />);
    expect(fireEvent.keyDown(screen.getByRole("checkbox"), { key: "Enter" })).toBe(false);
  });
});
