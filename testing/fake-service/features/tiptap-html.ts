// The service's conversion of a stored editor document to HTML, for the node and mark types the
// fixtures use; text is escaped, unknown nodes keep only their content.
const escape = (text: string) => text.replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;").replace(/"/g, "&quot;");

const MARK_TAGS: Record<string, string> = { bold: "strong", italic: "em", underline: "u", strike: "s", code: "code" };
const NODE_TAGS: Record<string, string> = { paragraph: "p", bulletList: "ul", orderedList: "ol", listItem: "li", blockquote: "blockquote" };

interface Node {
  type?: unknown;
  text?: unknown;
  attrs?: { level?: unknown };
  marks?: { type?: unknown }[];
  content?: unknown;
}

function render(node: Node): string {
  if (node.type === "text") {
    let html = escape(typeof node.text === "string" ? node.text : "");
    for (const mark of node.marks ?? []) {
      const tag = MARK_TAGS[String(mark?.type)];
      if (tag) html = `<${tag}>${html}</${tag}>`;
    }
    return html;
  }
  if (node.type === "hardBreak") return "<br>";
  const inner = Array.isArray(node.content) ? (node.content as Node[]).map(render).join("") : "";
  if (node.type === "heading") {
    const level = Math.min(6, Math.max(1, Number(node.attrs?.level) || 1));
    return `<h${level}>${inner}</h${level}>`;
  }
  const tag = NODE_TAGS[String(node.type)];
  return tag ? `<${tag}>${inner}</${tag}>` : inner;
}

export function tiptapJsonToHtml(document: unknown): string {
  return document !== null && typeof document === "object" ? render(document as Node) : "";
}
