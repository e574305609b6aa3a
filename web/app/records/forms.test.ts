import { describe, expect, it } from "vitest";
import { emailFormSchema, firstFieldMessage, loginFormSchema, signUpFieldsSchema, signUpFormSchema } from "./forms.ts";

function messageFor(schema: { safeParse(value: unknown): { success: boolean; error?: unknown } }, value: unknown, field: string) {
  const result = schema.safeParse(value);
  if (result.success) return null;
  return firstFieldMessage(result.error as never, field);
}

const goodSignUp = {
  firstName: "Ada",
  lastName: "Lovelace",
  name: "",
  email: "ada@example.test",
  country: "GB",
  password: "Abcdef1!",
  confirmPassword: "Abcdef1!",
};

describe("LoginForm", () => {
  it.each([
    [{ email: "", password: "p", rememberMe: false }, "email", "Email is required"],
    [{ email: "nope", password: "p", rememberMe: false }, "email", "Enter a valid email address"],
    [{ email: "a@b.test", password: "", rememberMe: false }, "password", "Password is required"],
  ])("%o: %s shows %s", (value, field, message) => {
    expect(messageFor(loginFormSchema, value, field)).toBe(message);
  });

  it("accepts a complete form", () => {
    expect(loginFormSchema.safeParse({ email: "a@b.test", password: "p", rememberMe: true }).success).toBe(true);
  });
});

describe("SignUpForm", () => {
  it.each([
    ["", "8 characters minimum"],
    ["abcdefg", "8 characters minimum"],
    ["abcdefgh", "An uppercase letter (A-Z)"],
    ["ABCDEFGH", "A lowercase letter (a-z)"],
    ["Abcdefgh", "A number (0-9)"],
    ["Abcdefg1", "A special character"],
    ["Abcdéfg1", null],
  ])("password %s shows %s first", (password, message) => {
    expect(messageFor(signUpFieldsSchema, { ...goodSignUp, password, confirmPassword: password }, "password")).toBe(message);
  });

  it.each([
    ["firstName", "First name is required"],
    ["lastName", "Last name is required"],
    ["country", "Country is required"],
    ["confirmPassword", "Please confirm your password"],
    ["email", "Email is required"],
  ])("an empty %s shows %s", (field, message) => {
    expect(messageFor(signUpFieldsSchema, { ...goodSignUp, [field]: "" }, field)).toBe(message);
  });

  it("reports unequal passwords on confirmPassword at submit", () => {
    expect(messageFor(signUpFormSchema, { ...goodSignUp, confirmPassword: "Abcdef1?" }, "confirmPassword")).toBe("Passwords do not match");
    expect(signUpFormSchema.safeParse(goodSignUp).success).toBe(true);
  });

  it("reports the mismatch together with the other fields' messages", () => {
    const value = { ...goodSignUp, firstName: "", password: "weak", confirmPassword: "other" };
    expect(messageFor(signUpFormSchema, value, "firstName")).toBe("First name is required");
    expect(messageFor(signUpFormSchema, value, "confirmPassword")).toBe("Passwords do not match");
  });
});

describe("EmailForm", () => {
  it("requires an e-mail address", () => {
    expect(messageFor(emailFormSchema, { email: "" }, "email")).toBe("Email is required");
    expect(messageFor(emailFormSchema, { email: "x@" }, "email")).toBe("Enter a valid email address");
    expect(emailFormSchema.safeParse({ email: "x@y.test" }).success).toBe(true);
  });
});
