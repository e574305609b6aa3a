import { Link } from "@tanstack/react-router";
import { ProductLogo } from "../ui/marks.tsx";

/** The logo in the page's top-left corner as a link back. */
export function BackLink({ to, label }: { to: "/" | "/login"; label: string }) {
  return (
    <Link to={to} aria-label={label} className="rounded-lg text-primary focus-visible:outline-2 focus-visible:outline-ring">
      <ProductLogo className="size-10" />
    </Link>
  );
}
