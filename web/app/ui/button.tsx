import { Slot } from "@radix-ui/react-slot";
import { cva, type VariantProps } from "class-variance-authority";
import type { ComponentProps } from "react";
import { cn } from "./cn.ts";
import { focusRing } from "./styles.ts";

export const buttonVariants = cva(
  [
    "inline-flex shrink-0 cursor-pointer items-center justify-center gap-2 whitespace-nowrap rounded-md text-sm font-semibold transition-[color,background-color,box-shadow,transform,filter] motion-reduce:transition-none",
    "[&_svg]:pointer-events-none [&_svg]:shrink-0",
    "press:motion-safe:translate-y-px",
    "inert-look:cursor-not-allowed inert-look:text-disabled-foreground inert-look:shadow-none",
    focusRing,
  ],
  {
    variants: {
      variant: {
        default:
          "bg-primary text-primary-foreground shadow-xs hover-live:shadow-md hover-live:brightness-110 hover-live:motion-safe:scale-105 inert-look:bg-disabled",
        outline:
          "border border-border bg-card text-foreground shadow-xs hover-live:bg-accent hover-live:shadow-md hover-live:motion-safe:scale-105 aria-expanded:bg-accent inert-look:bg-disabled",
        secondary: "bg-secondary text-secondary-foreground hover-live:brightness-105 inert-look:bg-disabled",
        ghost: "text-foreground hover-live:bg-accent hover-live:text-accent-foreground aria-expanded:bg-accent",
        destructive:
          "bg-destructive text-white shadow-xs hover-live:shadow-md hover-live:brightness-110 hover-live:motion-safe:scale-105 inert-look:bg-disabled",
        link: "text-link underline-offset-4 hover-live:underline",
      },
      size: {
        default: "h-10 px-4 [&_svg:not([class*='size-'])]:size-4",
        xs: "h-6 gap-1 rounded-sm px-2 text-xs [&_svg:not([class*='size-'])]:size-2.5",
        sm: "h-8 gap-1.5 px-3 [&_svg:not([class*='size-'])]:size-3.5",
        lg: "h-12 px-6 text-base [&_svg:not([class*='size-'])]:size-4",
        icon: "size-11 [&_svg:not([class*='size-'])]:size-3.5",
        "icon-xs": "size-11 [&_svg:not([class*='size-'])]:size-2.5",
        "icon-sm": "size-11 [&_svg:not([class*='size-'])]:size-3",
        "icon-lg": "size-11 [&_svg:not([class*='size-'])]:size-4",
      },
    },
    // A link-style button sits on its text's edges whatever size it is given.
    compoundVariants: [{ variant: "link", size: ["default", "xs", "sm", "lg"], class: "h-auto px-0" }],
    defaultVariants: { variant: "default", size: "default" },
  },
);

export type ButtonVariant = NonNullable<VariantProps<typeof buttonVariants>["variant"]>;
export type ButtonSize = NonNullable<VariantProps<typeof buttonVariants>["size"]>;

export interface ButtonProps extends ComponentProps<"button"> {
  variant?: ButtonVariant;
  size?: ButtonSize;
  /** Draw the child element (a link) with the button's looks. */
  asChild?: boolean;
}

// The joined classes of each look, worked out once: lists draw buttons by the hundred, and the
// variants and the merge cost more than the rest of a button's render. The given classes are
// few (a list's rows repeat theirs), so the kept set stays small.
const KEPT_CLASSES_LIMIT = 500;
const keptClasses = new Map<string, string>();

function buttonClass(variant: ButtonVariant, size: ButtonSize, className: string | undefined): string {
  const id = `${variant} ${size} ${className ?? ""}`;
  let classes = keptClasses.get(id);
  if (classes === undefined) {
    classes = cn(buttonVariants({ variant, size }), className);
    if (keptClasses.size >= KEPT_CLASSES_LIMIT) keptClasses.clear();
    keptClasses.set(id, classes);
  }
  return classes;
}

export function Button({ className, variant = "default", size = "default", asChild = false, type, ...props }: ButtonProps) {
  const Component = asChild ? Slot : "button";
  return (
    <Component
      data-slot="button"
      data-variant={variant}
      data-size={size}
      // A kit button never submits a form by accident; FormDialog asks for "submit" explicitly.
      type={asChild ? type : (type ?? "button")}
      className={buttonClass(variant, size, className)}
      {...props}
    />
  );
}
