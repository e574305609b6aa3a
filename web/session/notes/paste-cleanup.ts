// Pasted text takes the editor's own text colour: every `color` declaration is dropped from the
// pasted HTML's style attributes; the rest (background-color included) stays.

const STYLE_ATTRIBUTE = /\sstyle\s*=\s*(?:"([^"]*)"|'([^']*)')/gi;
const TEXT_COLOUR = /^color\s*:/i;

export function stripPastedTextColour(html: string): string {
  return html.replace(STYLE_ATTRIBUTE, (_match, doubleQuoted: string | undefined, singleQuoted: string | undefined) => {
    const declarations = (doubleQuoted ?? singleQuoted ?? "")
      .split(";")
      .map((declaration) => declaration.trim())
      .filter((declaration) => declaration !== "" && !TEXT_COLOUR.test(declaration));
    // A single-quoted value may hold double quotes (font names); they would end the new attribute.
    return ` style="${declarations.join("; ").replaceAll('"', "'")}"`;
  });
}
