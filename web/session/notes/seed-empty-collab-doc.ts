// Fills an empty shared document once, from another source (professional notes written before
// the shared documents existed). The "seeded" flag in the document's "vt-seed" map makes that
// happen once across every client; among the editors that wait to seed at the same moment, only
// the one with the lowest client id fetches and writes, so two windows opened together do not
// both write the seed before either sees the other's. That election rests on each seeing the
// other's announcement within the settle time, which a loaded machine or network can miss; so
// the elected editor also claims the seeding in the document ("vt-seed-claims") and goes on only
// if no other claim reached it before the server acknowledged its own. The server applies claims
// one at a time and sends each to every client as it applies it, before its acknowledgement: of
// claims made at once, exactly the first one applied hears of none before its acknowledgement.
import type { Editor } from "@tiptap/core";
import type { HocuspocusProvider } from "@hocuspocus/provider";
import { useEffect, useRef, useState } from "react";
import type * as Y from "yjs";
import { createLogger } from "../../app/core/logger.ts";

const log = createLogger("NoteSeed");

export const SEED_MAP = "vt-seed";
export const SEEDED_KEY = "seeded";
export const DEFAULT_SEED_SETTLE_MS = 1000;
export const SEED_CLAIMS_MAP = "vt-seed-claims";
/** How long a claim waits for the server's acknowledgement before the run gives up (a later open retries). */
export const SEED_CLAIM_ACK_MS = 15_000;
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

/** What claiming needs of the provider: who is connected, and the acknowledgement of sent changes. */
type ClaimingProvider = Pick<HocuspocusProvider, "awareness" | "unsyncedChanges" | "on" | "off">;

/**
 * Claims the seeding of `doc` for this client: false when another connected client's claim came
 * first. A claim left by a client that is no longer connected (closed or crashed while seeding)
 * does not count; the server sends a client's presence before anything it writes, so a claim
 * that is there always has its client's presence beside it while that client is connected.
 */
async function claimSeeding(provider: ClaimingProvider, doc: Y.Doc, settle: { cancelled: () => boolean }): Promise<boolean> {
  const claims = doc.getMap<boolean>(SEED_CLAIMS_MAP);
  const own = String(doc.clientID);
  const connected = (id: string) => provider.awareness?.getStates().has(Number(id)) ?? true;
  if ([...claims.keys()].some((id) => id !== own && connected(id))) return false;
  let heard = false;
  const listen = (event: Y.YMapEvent<boolean>) => {
    for (const id of event.keysChanged) if (id !== own && claims.has(id)) heard = true;
  };
  claims.observe(listen);
  doc.transact(() => claims.set(own, true));
  // Decided at the acknowledgement itself: what comes after it was applied after this claim.
  const outcome = await new Promise<"won" | "heard" | "unacknowledged">((resolve) => {
    const done = (result: "won" | "heard" | "unacknowledged") => {
      clearTimeout(timer);
      provider.off("unsyncedChanges", check);
      claims.unobserve(listen);
      resolve(result);
    };
    const check = () => {
      if (settle.cancelled()) done("unacknowledged");
      else if (provider.unsyncedChanges === 0) done(heard ? "heard" : "won");
    };
    const timer = setTimeout(() => done("unacknowledged"), SEED_CLAIM_ACK_MS);
    provider.on("unsyncedChanges", check);
    check();
  });
  if (outcome === "won") return true;
  log.warn(outcome === "heard" ? "another window claimed the seeding first; it seeds the document" : "the claim to seed was not acknowledged; a later open will retry");
  withdrawClaim(doc);
  return false;
}

function withdrawClaim(doc: Y.Doc): void {
  const claims = doc.getMap<boolean>(SEED_CLAIMS_MAP);
  const own = String(doc.clientID);
  if (claims.has(own)) doc.transact(() => claims.delete(own));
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
    // The document this run claimed and has not yet seeded or given back.
    let claimed: Y.Doc | null = null;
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
        if (provider && !(await claimSeeding(provider, doc, { cancelled: () => !stillOpen() }))) {
          finished = true;
          // Not acknowledged (or closed meanwhile): nobody may have seeded, so a later open tries again.
          if (!isSeeded(doc)) seedingDocs.delete(doc);
          return;
        }
        if (!stillOpen()) {
          withdrawClaim(doc);
          return;
        }
        claimed = provider ? doc : null;
        if (!editor.isEmpty || isSeeded(doc)) {
          finished = true;
          withdrawClaim(doc);
          claimed = null;
          return;
        }
        setSeeding(true);
        let html: string | null | undefined;
        try {
          html = await seedRef.current?.();
        } catch (error) {
          log.warn(`could not fetch seed content: ${describe(error)}`);
          seedingDocs.delete(doc);
          withdrawClaim(doc);
          claimed = null;
          if (!closed) setSeeding(false);
          return;
        }
        if (!stillOpen()) return;
        setSeeding(false);
        finished = true;
        claimed = null;
        if (!html || html.trim() === "" || !editor.isEmpty || isSeeded(doc)) {
          withdrawClaim(doc);
          return;
        }
        doc.transact(() => {
          editor.commands.setContent(html);
          if (editor.isEmpty) {
            log.warn("seed content produced an empty document, so the seeded flag was not set; the panel stays empty and a later open will retry");
          } else {
            doc.getMap(SEED_MAP).set(SEEDED_KEY, true);
          }
          doc.getMap(SEED_CLAIMS_MAP).delete(String(doc.clientID));
        });
      })();
    }, settleMs);
    return () => {
      closed = true;
      clearTimeout(settle);
      if (!finished) provider?.awareness?.setLocalStateField(CANDIDATE_FIELD, false);
      if (claimed) withdrawClaim(claimed);
      // A later open tries again, unless the document has been seeded meanwhile.
      seedingDocs.delete(doc);
    };
  }, [editor, doc, provider, synced, hasSeed, settleMs]);

  return seeding;
}

export { useSeedEmptyCollabDoc as SeedEmptyCollabDoc };
