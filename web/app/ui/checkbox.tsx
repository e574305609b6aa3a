import * as CheckboxPrimitive from "@radix-ui/react-checkbox";
import { CheckIcon } from "lucide-react";
import type { ComponentProps, MouseEvent } from "react";
import { cn } from "./cn.ts";
import { focusRing } from "./styles.ts";

// The ::before extends the hit area 12 px sideways and 8 px up and down.
const BOX =
  "peer relative size-4 shrink-0 cursor-pointer rounded-sm border border-input bg-card dark:border-neutral-500 shadow-xs transition-shadow before:absolute before:-inset-x-3 before:-inset-y-2 before:content-[''] disabled:cursor-not-allowed disabled:opacity-50 aria-invalid:border-destructive aria-invalid:ring-2 aria-invalid:ring-destructive/25 data-[state=checked]:border-primary data-[state=checked]:bg-primary data-[state=checked]:text-primary-foreground";
const INDICATOR = "flex items-center justify-center text-current";
const LIST_BOX = cn(BOX, focusRing);

export function Checkbox({ className, ...props }: ComponentProps<typeof CheckboxPrimitive.Root>) {
  return (
    <CheckboxPrimitive.Root data-slot="checkbox" className={cn(BOX, focusRing, className)} {...props}>
      <CheckboxPrimitive.Indicator data-slot="checkbox-indicator" className={INDICATOR}>
        <CheckIcon className="size-3.5" strokeWidth={3} aria-hidden />
      </CheckboxPrimitive.Indicator>
    </CheckboxPrimitive.Root>
  );
}

export interface ListCheckboxProps {
  checked: boolean;
  onCheckedChange: (checked: boolean) => void;
  disabled?: boolean;
  "aria-label": string;
  onClick?: (event: MouseEvent<HTMLButtonElement>) => void;
}

/**
 * The same box for lists that draw one per row by the dozen: a plain button with the checkbox
 * role, without the form machinery (no hidden input, no reset listener). Space toggles it, as a
 * button's press; Enter does not, as with a checkbox.
 */
export function ListCheckbox({ checked, onCheckedChange, disabled, onClick, ...rest }: ListCheckboxProps) {
  const state = checked ? "checked" : "unchecked";
  return (
    <button
      type="button"
      role="checkbox"
      data-slot="checkbox"
      aria-checked={checked}
      aria-label={rest["aria-label"]}
      data-state={state}
      data-disabled={disabled ? "" : undefined}
      disabled={disabled}
      className={LIST_BOX}
      onKeyDown={(event) => {
        if (event.key === "Enter") event.preventDefault();
      }}
      onClick={(event) => {
        onClick?.(event);
        onCheckedChange(!checked);
      }}
    >
      {checked && (
        <span data-slot="checkbox-indicator" data-state={state} className={INDICATOR} style={{ pointerEvents: "none" }}>
          {CHECK}
        </span>
      )}
    </button>
  );
}

const CHECK = <CheckIcon className="size-3.5" strokeWidth={3} aria-hidden />;
