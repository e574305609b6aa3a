// Sign-in form records, validated by the sign-in forms on change, on blur and
// on submit. A field's rules are tested in the order listed; the first failing rule's message
// (the first issue for that field) is the one shown. Messages are shown as they stand.
import { z } from "zod";

export const EMAIL_REQUIRED = "Email is required";
export const EMAIL_INVALID = "Enter a valid email address";
export const PASSWORDS_DO_NOT_MATCH = "Passwords do not match";

/** Required, then an e-mail address (the address test runs only on a non-empty text). */
export const emailField = z
  .string()
  .min(1, EMAIL_REQUIRED)
  .pipe(z.email(EMAIL_INVALID));

const required = (message: string) => z.string().min(1, message);

export const loginFormSchema = z.object({
  email: emailField,
  password: required("Password is required"),
  rememberMe: z.boolean(),
});
export type LoginForm = z.input<typeof loginFormSchema>;

/** The sign-up password rules in checklist order (also the live checklist's tests). */
export const SIGN_UP_PASSWORD_RULES = [
  { message: "8 characters minimum", test: (password: string) => password.length >= 8 },
  { message: "An uppercase letter (A-Z)", test: (password: string) => /[A-Z]/.test(password) },
  { message: "A lowercase letter (a-z)", test: (password: string) => /[a-z]/.test(password) },
  { message: "A number (0-9)", test: (password: string) => /[0-9]/.test(password) },
  { message: "A special character", test: (password: string) => /[^A-Za-z0-9]/.test(password) },
] as const;

export const signUpPasswordField = SIGN_UP_PASSWORD_RULES.reduce(
  (schema, rule) => schema.refine(rule.test, rule.message),
  z.string(),
);

/** The fields of the sign-up form, each with its own rules. */
export const signUpFieldsSchema = z.object({
  firstName: required("First name is required"),
  lastName: required("Last name is required"),
  name: z.string(),
  email: emailField,
  country: required("Country is required"),
  password: signUpPasswordField,
  confirmPassword: required("Please confirm your password"),
});

/** The whole form on submit: the fields, and equal passwords reported on `confirmPassword`. */
export const signUpFormSchema = signUpFieldsSchema.refine((form) => form.password === form.confirmPassword, {
  message: PASSWORDS_DO_NOT_MATCH,
  path: ["confirmPassword"],
  // Check the match even when other fields fail, so submit shows every message at once.
  when: (payload) => {
    const value = payload.value as { password?: unknown; confirmPassword?: unknown } | undefined;
    return typeof value?.password === "string" && typeof value.confirmPassword === "string";
  },
});
export type SignUpForm = z.input<typeof signUpFieldsSchema>;

/** The magic-link request and the forgotten-password form. */
export const emailFormSchema = z.object({ email: emailField });
export type EmailForm = z.input<typeof emailFormSchema>;

/** The message shown under one field: the first issue whose path is that field, or null. */
export function firstFieldMessage(error: z.ZodError, field: string): string | null {
  return error.issues.find((issue) => issue.path.length === 1 && issue.path[0] === field)?.message ?? null;
}
