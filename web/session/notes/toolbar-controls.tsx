// The toolbar's own controls: a button with tooltip and state, a list box, a swatch palette.
import { CheckIcon, ChevronDownIcon } from "lucide-react";
import { useEffect, useId, useRef, useState, type KeyboardEvent, type ReactNode } from "react";
import { useTranslation } from "react-i18next";
import { Button, Popover, PopoverContent, PopoverTrigger, Tooltip, TooltipContent, TooltipTrigger, cn } from "../../app/ui/index.ts";

/** The accessible name of a button: its text, and for an on/off button "{{label}}, {{state}}". */
export function useButtonName(): (label: string, active?: boolean) => string {
  const { t } = useTranslation();
  return (label, active) =>
    active === undefined ? label : t("editor.buttonState", { label, state: active ? t("editor.toggleOn") : t("editor.toggleOff") });
}

export interface ToolbarButtonProps {
  label: string;
  icon: ReactNode;
  onClick: () => void;
  active?: boolean;
  disabled?: boolean;
  item: string;
}

export function ToolbarButton({ label, icon, onClick, active, disabled, item }: ToolbarButtonProps) {
  const name = useButtonName();
  return (
    <Tooltip>
      <TooltipTrigger asChild>
        <Button
          type="button"
          variant="ghost"
          size="icon-sm"
          className={cn("vt-toolbar-button", active && "bg-accent text-accent-foreground")}
          data-toolbar-item={item}
          data-active={active ? "true" : undefined}
          aria-label={name(label, active)}
          disabled={disabled}
          onMouseDown={(event) => event.preventDefault()}
          onClick={onClick}
        >
          {icon}
        </Button>
      </TooltipTrigger>
      <TooltipContent>{label}</TooltipContent>
    </Tooltip>
  );
}

export interface ListboxOption {
  value: string;
  label: string;
  /** The accessible name when it differs from the visible label. */
  name?: string;
}

export interface ToolbarListboxProps {
  label: string;
  item: string;
  value: string;
  display: string;
  options: readonly ListboxOption[];
  onSelect: (value: string) => void;
}

/** A drop-down list: Arrow Down/Up move with wrap-around, Enter picks, Escape closes. */
export function ToolbarListbox({ label, item, value, display, options, onSelect }: ToolbarListboxProps) {
  const [open, setOpen] = useState(false);
  const [active, setActive] = useState(0);
  const listId = useId();
  const listRef = useRef<HTMLUListElement>(null);
  const triggerRef = useRef<HTMLButtonElement>(null);

  useEffect(() => {
    if (!open) return;
    const current = Math.max(0, options.findIndex((option) => option.value === value));
    setActive(current);
    requestAnimationFrame(() => listRef.current?.focus());
  }, [open, options, value]);

  const close = () => {
    setOpen(false);
    triggerRef.current?.focus();
  };
  const pick = (chosen: string) => {
    onSelect(chosen);
    setOpen(false);
  };
  const onKeyDown = (event: KeyboardEvent<HTMLUListElement>) => {
    const count = options.length;
    if (event.key === "ArrowDown") setActive((at) => (at + 1) % count);
    else if (event.key === "ArrowUp") setActive((at) => (at - 1 + count) % count);
    else if (event.key === "Home") setActive(0);
    else if (event.key === "End") setActive(count - 1);
    else if (event.key === "Enter" || event.key === " ") pick(options[active]!.value);
    else if (event.key === "Escape") close();
    else if (event.key === "Tab") setOpen(false);
    else return;
    event.preventDefault();
  };

  return (
    <Popover open={open} onOpenChange={setOpen}>
      <Tooltip>
        <TooltipTrigger asChild>
          <PopoverTrigger asChild>
            <Button
              ref={triggerRef}
              type="button"
              variant="ghost"
              size="sm"
              className="vt-toolbar-select h-8 gap-1 px-2"
              data-toolbar-item={item}
              aria-label={`${label}: ${display}`}
              aria-haspopup="listbox"
              aria-expanded={open}
              onMouseDown={(event) => event.preventDefault()}
            >
              <span className="min-w-5 text-left tabular-nums">{display}</span>
              <ChevronDownIcon />
            </Button>
          </PopoverTrigger>
        </TooltipTrigger>
        <TooltipContent>{label}</TooltipContent>
      </Tooltip>
      <PopoverContent className="w-auto min-w-24 p-1" align="start" onOpenAutoFocus={(event) => event.preventDefault()} onCloseAutoFocus={(event) => event.preventDefault()}>
        <ul
          ref={listRef}
          id={listId}
          role="listbox"
          aria-label={label}
          tabIndex={0}
          data-slot="toolbar-listbox"
          aria-activedescendant={`${listId}-${active}`}
          onKeyDown={onKeyDown}
          className="max-h-64 overflow-y-auto outline-none"
        >
          {options.map((option, at) => (
            <li
              key={option.value}
              id={`${listId}-${at}`}
              role="option"
              aria-selected={option.value === value}
              aria-label={option.name}
              data-active={at === active ? "true" : undefined}
              onMouseEnter={() => setActive(at)}
              onMouseDown={(event) => event.preventDefault()}
              onClick={() => pick(option.value)}
              className="flex cursor-default items-center justify-between gap-3 rounded px-2 py-1 text-sm data-[active=true]:bg-accent data-[active=true]:text-accent-foreground"
            >
              {option.label}
              {option.value === value && <CheckIcon className="size-3.5" />}
            </li>
          ))}
        </ul>
      </PopoverContent>
    </Popover>
  );
}

export interface Swatch {
  name: string;
  label: string;
  colour: string;
}

export interface SwatchPaletteProps {
  label: string;
  item: string;
  icon: ReactNode;
  swatches: readonly Swatch[];
  swatchLabel: (colourName: string) => string;
  isActive: (colour: string) => boolean;
  onPick: (colour: string) => void;
  removeLabel: string;
  onRemove: () => void;
}

export function SwatchPalette({ label, item, icon, swatches, swatchLabel, isActive, onPick, removeLabel, onRemove }: SwatchPaletteProps) {
  const [open, setOpen] = useState(false);
  return (
    <Popover open={open} onOpenChange={setOpen}>
      <Tooltip>
        <TooltipTrigger asChild>
          <PopoverTrigger asChild>
            <Button
              type="button"
              variant="ghost"
              size="icon-sm"
              className="vt-toolbar-button"
              data-toolbar-item={item}
              aria-label={label}
              onMouseDown={(event) => event.preventDefault()}
            >
              {icon}
            </Button>
          </PopoverTrigger>
        </TooltipTrigger>
        <TooltipContent>{label}</TooltipContent>
      </Tooltip>
      <PopoverContent className="w-56 p-2" align="start" onCloseAutoFocus={(event) => event.preventDefault()}>
        <div role="group" aria-label={label} className="grid grid-cols-6 gap-1.5">
          {swatches.map((swatch) => (
            <Tooltip key={swatch.name}>
              <TooltipTrigger asChild>
                <button
                  type="button"
                  data-slot="swatch"
                  data-colour={swatch.name}
                  aria-label={swatchLabel(swatch.label)}
                  aria-pressed={isActive(swatch.colour)}
                  onClick={() => {
                    onPick(swatch.colour);
                    setOpen(false);
                  }}
                  className="size-7 rounded-md border border-border outline-none focus-visible:ring-2 focus-visible:ring-ring aria-pressed:ring-2 aria-pressed:ring-primary"
                  style={{ backgroundColor: swatch.colour }}
                />
              </TooltipTrigger>
              <TooltipContent>{swatchLabel(swatch.label)}</TooltipContent>
            </Tooltip>
          ))}
        </div>
        <Button
          type="button"
          variant="ghost"
          size="sm"
          className="mt-2 w-full"
          onClick={() => {
            onRemove();
            setOpen(false);
          }}
        >
          {removeLabel}
        </Button>
      </PopoverContent>
    </Popover>
  );
}
