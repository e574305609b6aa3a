// E-mail and name helpers shared by the sign-in, sharing and invite screens.

const EMAIL = /^[^\s@]+@([^\s@]+)$/;

/** local@domain where neither part has white space or "@" and the domain has an inner ".". */
export function isValidEmail(text: string): boolean {
  const domain = EMAIL.exec(text)?.[1];
  if (!domain) return false;
  const dot = domain.indexOf(".", 1);
  return dot > 0 && dot < domain.length - 1;
}

export function normaliseEmail(text: string): string {
  return text.replace(/\s+/g, "").toLowerCase();
}

export function initialsOf(name: string): string {
  const words = name.trim().split(/\s+/).filter(Boolean);
  if (words.length === 0) return "?";
  const first = [...words[0]!][0]!;
  if (words.length === 1) return first.toUpperCase();
  return (first + [...words[words.length - 1]!][0]!).toUpperCase();
}

export interface NameOrEmail {
  firstName: string;
  lastName: string;
  email: string;
}

export function parseNameOrEmail(text: string): NameOrEmail {
  const trimmed = text.trim();
  const none: NameOrEmail = { firstName: "", lastName: "", email: "" };
  if (trimmed === "") return none;
  if (trimmed.includes("@")) return { ...none, email: trimmed };
  const words = trimmed.split(/\s+/);
  if (words.length === 1) return { ...none, firstName: words[0]! };
  if (words.length === 2) return { ...none, firstName: words[0]!, lastName: words[1]! };
  return none;
}
