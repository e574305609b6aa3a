// The printable document of the browser's PDF path. Its body is the user's HTML, written into a
// window that shares this page's origin, so everything that could run is taken out first.
import { parseHtml } from "./html-input.ts";

const REMOVED_ELEMENTS = "script, iframe, object, embed";
const URL_ATTRIBUTES = ["href", "src", "action", "formaction", "xlink:href"];

/** The element's inner HTML without scripts, frames, plugins, event handlers or javascript: URLs. */
export function sanitiseForPrint(root: Element): string {
  const copy = parseHtml("").body;
  copy.append(...[...root.childNodes].map((node) => node.cloneNode(true)));
  for (const element of [...copy.querySelectorAll(REMOVED_ELEMENTS)]) element.remove();
  for (const element of copy.querySelectorAll("*")) {
    for (const attribute of [...element.attributes]) {
      const name = attribute.name.toLowerCase();
      // Browsers ignore control characters and spaces inside a scheme, so they are ignored here too.
      const value = attribute.value.replace(/[\u0000-\u0020]/g, "").toLowerCase();
      if (name.startsWith("on") || (URL_ATTRIBUTES.includes(name) && value.startsWith("javascript:"))) element.removeAttribute(attribute.name);
    }
  }
  return copy.innerHTML;
}

export const PRINT_STYLESHEET = `
body { font-family: "Segoe UI", Tahoma, Geneva, Verdana, sans-serif; font-size: 11pt; line-height: 1.6; color: #333; max-width: 800px; margin: 0 auto; padding: 40px; }
@media print { body { padding: 0; } }
h1 { font-size: 20pt; margin-bottom: 8pt; }
h2 { font-size: 16pt; margin-bottom: 6pt; }
h3 { font-size: 13pt; margin-bottom: 4pt; }
p, ul, ol { margin-bottom: 6pt; }
ul, ol { padding-left: 20pt; }
blockquote { border-left: 3px solid #ccc; padding-left: 10pt; margin-left: 0; color: #666; }
code, pre { font-family: "Courier New", monospace; background: #f4f4f4; }
code { padding: 2px 4px; border-radius: 3px; }
pre { padding: 10pt; border-radius: 5px; overflow-x: auto; }
img { max-width: 100%; }
figure { display: block; }
a { color: #8f4d77; }
mark { background: #ffe066; padding: 1px 3px; }
`;
