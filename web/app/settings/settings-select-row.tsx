// One preference: a small icon and an upper-case title, its description, then the kit's select.
import { useId, type ReactNode } from "react";
import { Select, SelectContent, SelectItem, SelectTrigger, SelectValue } from "../ui/select.tsx";
import { cn } from "../ui/cn.ts";

export interface SettingsOption {
  value: string;
  label: ReactNode;
}

export interface SettingsSelectRowProps {
  icon: ReactNode;
  title: ReactNode;
  description: ReactNode;
  ariaLabel: string;
  value: string;
  onValueChange(value: string): void;
  triggerClassName?: string;
  options: readonly SettingsOption[];
}

export function SettingsSelectRow({ icon, title, description, ariaLabel, value, onValueChange, triggerClassName, options }: SettingsSelectRowProps) {
  const descriptionId = useId();
  return (
    <div data-slot="settings-select-row" className="flex min-w-[200px] flex-col gap-2">
      <div className="flex items-center gap-2 text-xs font-semibold tracking-wide text-muted-foreground uppercase">
        <span aria-hidden className="[&_svg]:size-3.5">
          {icon}
        </span>
        {title}
      </div>
      <p id={descriptionId} className="text-sm text-muted-foreground">
        {description}
      </p>
      <Select value={value} onValueChange={onValueChange}>
        <SelectTrigger aria-label={ariaLabel} aria-describedby={descriptionId} className={cn("w-full", triggerClassName)}>
          <SelectValue />
        </SelectTrigger>
        <SelectContent>
          {options.map((option) => (
            <SelectItem key={option.value} value={option.value}>
              {option.label}
            </SelectItem>
          ))}
        </SelectContent>
      </Select>
    </div>
  );
}
