// The name field of the folder dialogs: at most 50 characters as typed, with a counter below that
// an error text replaces.
import { useId, type Ref } from "react";
import { Input, Label } from "../../app/ui/index.ts";

export const NAME_MAX_LENGTH = 50;

export interface NameFieldProps {
  label: React.ReactNode;
  value: string;
  onChange: (value: string) => void;
  error: string | null;
  placeholder?: string;
  disabled?: boolean;
  inputRef?: Ref<HTMLInputElement>;
}

export function NameField({ label, value, onChange, error, placeholder, disabled, inputRef }: NameFieldProps) {
  const id = useId();
  const noteId = `${id}-note`;
  return (
    <div className="flex flex-col gap-2">
      <Label htmlFor={id}>{label}</Label>
      <Input
        ref={inputRef}
        id={id}
        value={value}
        maxLength={NAME_MAX_LENGTH}
        placeholder={placeholder}
        disabled={disabled}
        autoComplete="off"
        aria-invalid={error ? true : undefined}
        aria-describedby={noteId}
        onChange={(event) => onChange(event.target.value.slice(0, NAME_MAX_LENGTH))}
      />
      {error ? (
        <p id={noteId} role="alert" className="text-sm text-destructive">
          {error}
        </p>
      ) : (
        <p id={noteId} data-testid="name-counter" className="text-right text-xs text-muted-foreground">
          {value.length}/{NAME_MAX_LENGTH}
        </p>
      )}
    </div>
  );
}
