import type { LucideIcon } from "lucide-react";
import { Button } from "../../app/ui/index.ts";

export interface EmptyStateAction {
  label: string;
  icon?: LucideIcon;
  onClick: () => void;
}

export interface EmptyStateProps {
  title: string;
  description?: string;
  actions?: readonly EmptyStateAction[];
  /** Inside a table: the number of columns the one cell spans. */
  colSpan?: number;
  variant?: "table" | "grid";
}

export function EmptyState({ title, description, actions = [], colSpan = 1, variant = "table" }: EmptyStateProps) {
  const body = (
    <div className="flex flex-col items-center gap-2 py-10 text-center">
      <p className="font-semibold text-foreground">{title}</p>
      {description && <p className="text-sm text-muted-foreground">{description}</p>}
      {actions.length > 0 && (
        <div className="mt-2 flex flex-wrap justify-center gap-2">
          {actions.slice(0, 2).map(({ label, icon: Icon, onClick }) => (
            <Button key={label} type="button" variant="outline" size="sm" onClick={onClick}>
              {Icon && <Icon aria-hidden />}
              {label}
            </Button>
          ))}
        </div>
      )}
    </div>
  );
  if (variant === "grid") return <div className="col-span-full">{body}</div>;
  return (
    <tr>
      <td colSpan={colSpan}>{body}</td>
    </tr>
  );
}
