// Built transcript HTML read back from storage is inserted into the page only when it holds
// nothing but what the transcript builder makes: sections, paragraphs and spans with ids,
// classes, data attributes and a colour or weight.

const ALLOWED_TAGS = new Set(["DIV", "P", "SPAN"]);
const ALLOWED_STYLES = new Set(["color", "font-weight"]);
// Colours are theme references ("var(--color-speaker-3)"), names or hex; nothing that loads.
const STYLE_VALUE = /^[a-zA-Z0-9#(),.%\s-]+$/;

function styleAllowed(style: string): boolean {
  for (const declaration of style.split(";")) {
    if (declaration.trim() === "") continue;
    const colon = declaration.indexOf(":");
    if (colon < 0) return false;
    const name = declaration.slice(0, colon).trim().toLowerCase();
    const value = declaration.slice(colon + 1).trim();
    if (!ALLOWED_STYLES.has(name) || !STYLE_VALUE.test(value) || /url\s*\(|expression\s*\(/i.test(value)) return false;
  }
  return true;
}

function attributeAllowed(name: string, value: string): boolean {
  if (name === "id" || name === "class" || name.startsWith("data-")) return true;
  return name === "style" && styleAllowed(value);
}

function nodeAllowed(node: Node): boolean {
  if (node.nodeType === 3) return true;
  if (node.nodeType !== 1) return false;
  const element = node as Element;
  if (!ALLOWED_TAGS.has(element.tagName.toUpperCase())) return false;
  for (const attribute of Array.from(element.attributes)) if (!attributeAllowed(attribute.name.toLowerCase(), attribute.value)) return false;
  return Array.from(element.childNodes).every(nodeAllowed);
}

/** True when the HTML is made only of allowed elements, attributes and styles. */
export function isAllowedTranscriptHtml(html: string): boolean {
  if (html === "") return true;
  const body = new DOMParser().parseFromString(`<body>${html}</body>`, "text/html").body;
  return Array.from(body.childNodes).every(nodeAllowed);
}
