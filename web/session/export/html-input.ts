// Editor HTML read for export: always through an inert document, so nothing in it (an
// `<img onerror>`, a script) runs while it is read.
export function parseHtml(html: string): Document {
  return new DOMParser().parseFromString(html, "text/html");
}

/** True when the HTML holds an image, a table or a rule, or any text (a no-break space counts as a space). */
export function hasExportableContent(html: string): boolean {
  const body = parseHtml(html).body;
  if (body.querySelector("img, table, hr")) return true;
  return (body.textContent ?? "").replace(/\u00a0/g, " ").trim() !== "";
}
