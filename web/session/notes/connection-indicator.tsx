// The shared document's connection, at the toolbar's right end. Fixed English in every locale.
import { Tooltip, TooltipContent, TooltipTrigger, cn } from "../../app/ui/index.ts";
import type { ConnectionStatus } from "./collab-registry.ts";

const STATES = {
  connected: { label: "Synced", tooltip: "Real-time sync active", dot: "bg-status-success" },
  connecting: { label: "Connecting...", tooltip: "Connecting to collaboration server", dot: "bg-status-warning animate-pulse" },
  disconnected: { label: "Offline", tooltip: "Not connected - changes saved locally", dot: "bg-status-error" },
} as const;

export function connectionIndicatorTexts(status: ConnectionStatus | string): { label: string; tooltip: string } {
  const state = status === "connected" || status === "connecting" ? STATES[status] : STATES.disconnected;
  return { label: state.label, tooltip: state.tooltip };
}

export function ConnectionIndicator({ status }: { status: ConnectionStatus }) {
  const state = status === "connected" || status === "connecting" ? STATES[status] : STATES.disconnected;
  return (
    <Tooltip>
      <TooltipTrigger asChild>
        <span
          data-slot="connection-indicator"
          data-status={status}
          tabIndex={0}
          role="status"
          className="inline-flex h-8 items-center gap-1.5 rounded-md px-2 text-xs text-muted-foreground outline-none focus-visible:ring-2 focus-visible:ring-ring"
        >
          <span aria-hidden className={cn("size-2 rounded-full", state.dot)} />
          {state.label}
        </span>
      </TooltipTrigger>
      <TooltipContent>{state.tooltip}</TooltipContent>
    </Tooltip>
  );
}
