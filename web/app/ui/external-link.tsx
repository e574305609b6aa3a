// A link that leaves the app: the address stays on the anchor (hover, copy, middle click), the
// press goes through the one opener that admits web addresses only.
import type { ComponentProps, MouseEvent } from "react";
import { openExternalUrl } from "../desktop/external-url.ts";
import { cn } from "./cn.ts";
import { focusRing } from "./styles.ts";

export interface ExternalLinkProps extends Omit<ComponentProps<"a">, "href" | "target" | "rel"> {
  href: string;
}

export function ExternalLink({ href, onClick, className, ...props }: ExternalLinkProps) {
  const open = (event: MouseEvent<HTMLAnchorElement>) => {
    onClick?.(event);
    if (event.defaultPrevented) return;
    event.preventDefault();
    void openExternalUrl(href);
  };
  return (
    <a
      data-slot="external-link"
      href={href}
      target="_blank"
      rel="noopener noreferrer"
      onClick={open}
      className={cn("rounded-sm underline-offset-4 hover:underline", focusRing, className)}
      {...props}
    />
  );
}
