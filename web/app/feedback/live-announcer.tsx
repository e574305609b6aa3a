import { useEffect, useState } from "react";

export type Politeness = "polite" | "assertive";

type Deliver = (message: string, politeness: Politeness) => void;

let target: Deliver | null = null;
const pending: Array<{ message: string; politeness: Politeness }> = [];

/** Tells screen-reader users `message`; kept until the announcer mounts when it is not there yet. */
export function announce(message: string, politeness: Politeness = "polite"): void {
  if (target) target(message, politeness);
  else pending.push({ message, politeness });
}

const NO_BREAK_SPACE = "\u00A0";

// A text equal to what the region shows would not be read again; a no-break space makes it new.
const nextText = (shown: string, message: string) => (message === shown ? message + NO_BREAK_SPACE : message);

const hidden = "sr-only";

/** The page's two live regions; mounted once by the application root. */
export function LiveAnnouncer() {
  const [polite, setPolite] = useState("");
  const [assertive, setAssertive] = useState("");

  useEffect(() => {
    const deliver: Deliver = (message, politeness) => {
      const set = politeness === "assertive" ? setAssertive : setPolite;
      set((shown) => nextText(shown, message));
    };
    // Announcements queued before the mount are delivered in order, one per region, joined so
    // that none is overwritten unread by the next in the same frame.
    for (const politeness of ["polite", "assertive"] as const) {
      const queued = pending.filter((entry) => entry.politeness === politeness).map((entry) => entry.message);
      if (queued.length > 0) deliver(queued.join(" "), politeness);
    }
    pending.length = 0;
    target = deliver;
    return () => {
      if (target === deliver) target = null;
    };
  }, []);

  return (
    <div data-slot="live-announcer">
      <div role="status" aria-live="polite" aria-atomic="true" className={hidden}>
        {polite}
      </div>
      <div role="alert" aria-live="assertive" aria-atomic="true" className={hidden}>
        {assertive}
      </div>
    </div>
  );
}
