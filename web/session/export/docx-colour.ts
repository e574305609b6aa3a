// CSS colours as the six capital hex digits a DOCX file needs; anything unknown (theme
// variables, hsl()) is black.
const NAMED: Record<string, string> = {
  red: "FF0000",
  blue: "0000FF",
  green: "008000",
  yellow: "FFFF00",
  black: "000000",
  white: "FFFFFF",
  gray: "808080",
  grey: "808080",
  orange: "FFA500",
  purple: "800080",
  pink: "FFC0CB",
  brown: "A52A2A",
};

const hex2 = (n: number) => Math.min(255, Math.max(0, Math.round(n))).toString(16).padStart(2, "0");

export function docxColour(value: string): string {
  const text = value.trim().toLowerCase();
  const hex = /^#([0-9a-f]+)$/.exec(text)?.[1];
  if (hex) {
    // #abc and #abcd widen digit by digit; #rrggbbaa loses its alpha.
    if (hex.length === 3 || hex.length === 4) return [...hex.slice(0, 3)].map((d) => d + d).join("").toUpperCase();
    if (hex.length === 6 || hex.length === 8) return hex.slice(0, 6).toUpperCase();
    return "000000";
  }
  const rgb = /^rgba?\(\s*(\d+(?:\.\d+)?)\s*[, ]\s*(\d+(?:\.\d+)?)\s*[, ]\s*(\d+(?:\.\d+)?)/.exec(text);
  if (rgb) return (hex2(Number(rgb[1])) + hex2(Number(rgb[2])) + hex2(Number(rgb[3]))).toUpperCase();
  return NAMED[text] ?? "000000";
}
