// i18next looks a key up, interpolates and post-processes on every call, and a page of fifty rows
// calls it a few hundred times, a third of what drawing the rows costs. Rows ask for few texts: a
// plain one, one with the row's title in it, or a count. `useRowTexts` answers them from what it
// answered before in the same language (the catalogs are bundled, so a text never changes within
// one); a text with a title is split once around a mark standing in for the title and joined with
// each title given. Values are inserted as given (no escaping), so the join is what i18next gives.
import { useTexts } from "../../i18n/use-texts.ts";

type Texts = ReturnType<typeof useTexts>;
type Call = (key: string, options?: Record<string, unknown>) => string;

const MARK = "\u0000";
const cached = new WeakMap<Texts, Texts>();

/** `t` with its answers kept; a new `t` (another language) starts afresh. */
export function keptTexts(t: Texts): Texts {
  const held = cached.get(t);
  if (held) return held;
  const call = t as unknown as Call;
  const texts = new Map<string, string>();
  const parts = new Map<string, string[]>();
  const kept = (id: string, make: () => string) => {
    let text = texts.get(id);
    if (text === undefined) {
      text = make();
      texts.set(id, text);
    }
    return text;
  };
  const answer: Call = (key, options) => {
    if (options === undefined) return kept(key, () => call(key));
    const names = Object.keys(options);
    const name = names[0];
    if (names.length !== 1 || name === undefined) return call(key, options);
    const value = options[name];
    // Counts choose a plural form: kept per count.
    if (name === "count" && typeof value === "number") return kept(`${key}\n${value}`, () => call(key, options));
    if (typeof value !== "string" || name === "context") return call(key, options);
    const id = `${key}\n${name}`;
    let split = parts.get(id);
    if (!split) {
      split = call(key, { [name]: MARK }).split(MARK);
      parts.set(id, split);
    }
    return split.join(value);
  };
  const made = answer as unknown as Texts;
  cached.set(t, made);
  return made;
}

/** This window's `t` for list rows and the sections around them, its answers kept per language. */
export function useRowTexts(): Texts {
  return keptTexts(useTexts());
}
