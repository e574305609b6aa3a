// Class lists shared by several controls.

/** Keyboard focus only: a 2 px ring in the ring colour, 1 px away, and no outline. */
export const focusRing =
  "outline-none focus-visible:ring-2 focus-visible:ring-ring focus-visible:ring-offset-1 focus-visible:ring-offset-background";

/** The look of a text field (inputs, textareas, select triggers). */
export const fieldBase =
  "w-full min-w-0 rounded-md border border-input bg-card px-3 text-base text-foreground shadow-xs transition-[color,box-shadow] placeholder:text-muted-foreground disabled:cursor-not-allowed disabled:bg-disabled disabled:text-disabled-foreground aria-invalid:border-destructive aria-invalid:ring-2 aria-invalid:ring-destructive/25 " +
  focusRing;

/** The surface of floating content (menus, popovers, select lists). */
export const floatingSurface =
  "z-50 rounded-lg border border-border bg-popover text-popover-foreground shadow-lg";

/** One row of a menu or a select list. */
export const listItem =
  "relative flex cursor-default select-none items-center gap-2 rounded-md px-2 py-1.5 text-sm outline-none data-[disabled]:pointer-events-none data-[disabled]:opacity-50 data-[highlighted]:bg-accent data-[highlighted]:text-accent-foreground [&_svg]:pointer-events-none [&_svg]:shrink-0 [&_svg:not([class*='size-'])]:size-4";
