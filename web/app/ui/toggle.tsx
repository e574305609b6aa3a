import type { ComponentProps } from "react";
import { Button, type ButtonSize } from "./button.tsx";

export interface ToggleProps extends Omit<ComponentProps<"button">, "onChange"> {
  pressed: boolean;
  onPressedChange(pressed: boolean): void;
  size?: ButtonSize;
}

/** A button that stays pressed while on. */
export function Toggle({ pressed, onPressedChange, size = "icon-sm", onClick, ...props }: ToggleProps) {
  return (
    <Button
      data-slot="toggle"
      data-state={pressed ? "on" : "off"}
      variant="ghost"
      size={size}
      aria-pressed={pressed}
      className="aria-pressed:bg-accent aria-pressed:text-accent-foreground"
      onClick={(event) => {
        onClick?.(event);
        if (!event.defaultPrevented) onPressedChange(!pressed);
      }}
      {...props}
    />
  );
}
