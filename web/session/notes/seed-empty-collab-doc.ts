// Fills an empty shared document once, from another source (professional notes written before
// the shared documents existed). The "seeded" flag in the document's "vt-seed" map makes that
// happen once across every client; among the editors that wait to seed at the same moment, only
// the one with the lowest client id fetches and writes, so two windows opened together do not
// both write the seed before either sees the other's.
import type { Editor } from "@tiptap/core";
import type { HocuspocusProvider } from "@hocuspocus/provider";
import { useEffect, useRef, useState } from "react";
import type * as Y from "yjs";
import { createLogger } from "../../app/core/logger.ts";

const log = createLogger("NoteSeed");

export const SEED_MAP = "vt-seed";
export const SEEDED_KEY = "seeded";
export const DEFAULT_SEED_SETTLE_MS = 1000;
const CANDIDATE_FIELD = "vtSeedCandidate";

/** Documents of this window that an editor is seeding. */
const seedingDocs = new WeakSet<Y.Doc>();

export interface SeedInputs {
  editor: Editor | null;
  doc: Y.Doc | null;
  provider?: HocuspocusProvider | null;
  synced: boolean;
  seed?: () => Promise<string | null | undefined>;
  settleMs?: number;
}

function describe(error: unknown): string {
  return error instanceof Error ? error.message : String(error);
}

function isSeeded(doc: Y.Doc): boolean {
  return doc.getMap(SEED_MAP).get(SEEDED_KEY) === true;
}

/** Whether this client is the first of those announcing that they wait to seed. */
function electedToSeed(provider: HocuspocusProvider | null | undefined, doc: Y.Doc): boolean {
  const awareness = provider?.awareness;
  if (!awareness) return true;
  const candidates = [...awareness.getStates().entries()]
    .filter(([, state]) => (state as Record<string, unknown> | undefined)?.[CANDIDATE_FIELD] === true)
    .map(([id]) => id);
  return candidates.every((id) => id >= doc.clientID);
}

/** Whether a seed is being fetched. */
export function useSeedEmptyCollabDoc({ editor, doc, provider, synced, seed, settleMs = DEFAULT_SEED_SETTLE_MS }: SeedInputs): boolean {
  const [seeding, setSeeding] = useState(false);
  const seedRef = useRef(seed);
  seedRef.current = seed;
  const hasSeed = seed !== undefined;

  useEffect(() => {
    if (!editor || !doc || !synced || !hasSeed || seedingDocs.has(doc) || !editor.isEmpty) return;
    if (isSeeded(doc)) return;
    seedingDocs.add(doc);
    provider?.awareness?.setLocalStateField(CANDIDATE_FIELD, true);
    let closed = false;
    let finished = false;
    const stillOpen = () => !closed && !editor.isDestroyed;
    const settle = setTimeout(() => {
      void (async () => {
        if (!stillOpen()) return;
        const elected = electedToSeed(provider, doc);
        provider?.awareness?.setLocalStateField(CANDIDATE_FIELD, false);
        if (!elected || !editor.isEmpty || isSeeded(doc)) {
          finished = true;
          return;
        }
        setSeeding(true);
        let html: string | null | undefined;
        try {
          html = await seedRef.current?.();
        } catch (error) {
          log.warn(`could not fetch seed content: ${describe(error)}`);
          seedingDocs.delete(doc);
          if (!closed) setSeeding(false);
          return;
        }
        if (!stillOpen()) return;
        setSeeding(false);
        finished = true;
        if (!html || html.trim() === "" || !editor.isEmpty || isSeeded(doc)) return;
        doc.transact(() => {
          editor.commands.setContent(html);
          if (editor.isEmpty) {
            log.warn("seed content produced an empty document, so the seeded flag was not set; the panel stays empty and a later open will retry");
          } else {
            doc.getMap(SEED_MAP).set(SEEDED_KEY, true);
          }
        });
      })();
    }, settleMs);
    return () => {
      closed = true;
      clearTimeout(settle);
      if (!finished) provider?.awareness?.setLocalStateField(CANDIDATE_FIELD, false);
      // A later open tries again, unless the document has been seeded meanwhile.
      seedingDocs.delete(doc);
    };
  }, [editor, doc, provider, synced, hasSeed, settleMs]);

  return seeding;
}

export { useSeedEmptyCollabDoc as SeedEmptyCollabDoc };
