// The reading preferences as the stylesheet reads them: custom properties on the root element
// that scale the transcript, notes and captions and pick the notes' bullet marker.
import { createLogger } from "../core/logger.ts";
import { BULLET_STYLES, TEXT_SIZES } from "../stores/ui-preferences-store.ts";

const log = createLogger("ReadingPreferences");

const has = <T extends object>(table: T, key: string): key is Extract<keyof T, string> => Object.hasOwn(table, key);

export function applyReadingPreferences(textSize: string, bulletStyle: string, root: HTMLElement = document.documentElement): void {
  let scale = 1;
  if (has(TEXT_SIZES, textSize)) scale = TEXT_SIZES[textSize];
  else log.warn(`Unknown persisted textSize "${textSize}"; using default`);

  let bullet: (typeof BULLET_STYLES)[keyof typeof BULLET_STYLES] = BULLET_STYLES.disc;
  if (has(BULLET_STYLES, bulletStyle)) bullet = BULLET_STYLES[bulletStyle];
  else log.warn(`Unknown persisted bulletStyle "${bulletStyle}"; using default`);

  root.style.setProperty("--reading-scale", String(scale));
  root.style.setProperty("--bullet-marker", bullet.listStyle);
  // The glyph is the ::marker's content: left unset, the list style draws the marker; "none"
  // there would draw no marker at all.
  if (bullet.content === null) root.style.removeProperty("--bullet-glyph");
  else root.style.setProperty("--bullet-glyph", JSON.stringify(bullet.content));
}
