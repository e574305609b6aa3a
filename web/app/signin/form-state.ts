// A small form state for the sign-in forms: each field checked by its own rule on change and on
// blur, the whole record on submit; errors show once a field was edited or left, or after a
// submit attempt. An invalid form sends nothing.
import { useRef, useState } from "react";
import type { z } from "zod";
import { firstFieldMessage } from "../records/forms.ts";

type Values = Record<string, string | boolean>;

export interface FormOptions<V extends Values> {
  initial: V;
  /** The rule of each validated field. */
  rules: Partial<Record<keyof V & string, z.ZodType>>;
  /** The whole record, checked on submit. */
  schema: z.ZodType;
  /** Fields re-checked (their own rule) when another field changes. */
  dependents?: Partial<Record<keyof V & string, (keyof V & string)[]>>;
}

export interface FormState<V extends Values> {
  values: V;
  setValue<K extends keyof V & string>(name: K, value: V[K]): void;
  blur(name: keyof V & string): void;
  /** The message to show under a field, or null. */
  shownError(name: keyof V & string): string | null;
  canSubmit: boolean;
  submitting: boolean;
  submit(onValid: (values: V) => Promise<void>): Promise<void>;
}

type TextKeys<V extends Values> = { [K in keyof V & string]: V[K] extends string ? K : never }[keyof V & string];

/** The value, error and handlers of one text field, as TextField takes them. */
export function bindText<V extends Values>(form: FormState<V>, name: TextKeys<V>) {
  return {
    name,
    value: form.values[name] as string,
    error: form.shownError(name),
    onValue: (value: string) => form.setValue(name, value as V[typeof name]),
    onBlurField: () => form.blur(name),
  };
}

function ruleMessage(rule: z.ZodType | undefined, value: unknown): string | null {
  if (!rule) return null;
  const result = rule.safeParse(value);
  return result.success ? null : (result.error.issues[0]?.message ?? null);
}

export function useForm<V extends Values>({ initial, rules, schema, dependents = {} }: FormOptions<V>): FormState<V> {
  const [values, setValues] = useState<V>(initial);
  const [errors, setErrors] = useState<Partial<Record<string, string | null>>>({});
  const [touched, setTouched] = useState<Record<string, boolean>>({});
  const [attempted, setAttempted] = useState(false);
  const [submitting, setSubmitting] = useState(false);
  const latest = useRef(values);
  latest.current = values;

  const check = (next: V, names: string[]) =>
    setErrors((previous) => {
      const updated = { ...previous };
      for (const name of names) updated[name] = ruleMessage(rules[name as keyof V & string], next[name]);
      return updated;
    });

  const isTouched = Object.values(touched).some(Boolean);
  const hasError = Object.values(errors).some((message) => message);

  return {
    values,
    setValue(name, value) {
      const next = { ...latest.current, [name]: value };
      latest.current = next;
      setValues(next);
      setTouched((previous) => ({ ...previous, [name]: true }));
      check(next, [name, ...(dependents[name] ?? [])]);
    },
    blur(name) {
      setTouched((previous) => ({ ...previous, [name]: true }));
      check(latest.current, [name]);
    },
    shownError(name) {
      return touched[name] || attempted ? (errors[name] ?? null) : null;
    },
    canSubmit: !isTouched || !hasError,
    submitting,
    async submit(onValid) {
      const current = latest.current;
      setAttempted(true);
      setTouched(Object.fromEntries(Object.keys(current).map((name) => [name, true])));
      const result = schema.safeParse(current);
      if (!result.success) {
        setErrors(Object.fromEntries(Object.keys(current).map((name) => [name, firstFieldMessage(result.error, name)])));
        return;
      }
      setErrors({});
      setSubmitting(true);
      try {
        await onValid(current);
      } finally {
        setSubmitting(false);
      }
    },
  };
}
