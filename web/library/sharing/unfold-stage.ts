// The unfold stages of an access dialog: 0 closed, 1 at once on opening, 2 (the dialog widens
// for the side panel) after 320 ms, 3 (the panel's content fades in) after 680 ms.
import { useEffect, useState } from "react";

export const UNFOLD_WIDEN_MS = 320;
export const UNFOLD_REVEAL_MS = 680;

export type UnfoldStage = 0 | 1 | 2 | 3;

export function useUnfoldStage(open: boolean): UnfoldStage {
  const [stage, setStage] = useState<UnfoldStage>(open ? 1 : 0);
  useEffect(() => {
    if (!open) {
      setStage(0);
      return;
    }
    setStage(1);
    const widen = setTimeout(() => setStage(2), UNFOLD_WIDEN_MS);
    const reveal = setTimeout(() => setStage(3), UNFOLD_REVEAL_MS);
    return () => {
      clearTimeout(widen);
      clearTimeout(reveal);
    };
  }, [open]);
  return stage;
}
