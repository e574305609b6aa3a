import { clsx, type ClassValue } from "clsx";
import { twMerge } from "tailwind-merge";

/** Joins class values; among conflicting utility classes the later one wins. */
export function cn(...inputs: ClassValue[]): string {
  return twMerge(clsx(inputs));
}

const CSS_VAR_REFERENCE = /^var\((--[^),\s]+)\)$/;

/** "var(--color-primary)" → "--color-primary"; any other value comes back unchanged. */
export function cssVarName(value: string): string {
  return CSS_VAR_REFERENCE.exec(value)?.[1] ?? value;
}
