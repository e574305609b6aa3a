import type { ReactNode } from "react";

/** A tab section's heading and the line that explains it. */
export function SectionHeading({ icon, title, description, level = 3 }: { icon?: ReactNode; title: ReactNode; description?: ReactNode; level?: 3 | 4 }) {
  const Heading = level === 3 ? "h3" : "h4";
  return (
    <div className="flex flex-col gap-1">
      <Heading className="flex items-center gap-2 text-base font-semibold">
        {icon && (
          <span aria-hidden className="[&_svg]:size-4">
            {icon}
          </span>
        )}
        {title}
      </Heading>
      {description && <p className="text-sm text-muted-foreground">{description}</p>}
    </div>
  );
}
