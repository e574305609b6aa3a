// Command handlers of the fake host, by the interface's command names (the same table that types
// the interface's calls), so the fake cannot answer a command the interface does not know.
import type { HostCommandName } from "../../web/app/desktop/host-commands.ts";
import type { PageLike } from "./playwright-like.ts";

export type { HostCommandName };

export interface ChannelSender {
  readonly id: number;
  /** Sends one message (JSON, or bytes as Uint8Array/ArrayBuffer); sends arrive in order. */
  send(message: unknown): Promise<void>;
}

export interface CommandCall {
  /** Label of the calling window. */
  readonly windowLabel: string;
  readonly page: PageLike;
  /** The sender for a channel argument ({__vtChannel: id}) of this call. */
  channel(argument: unknown): ChannelSender;
}

export type CommandHandler = (args: Record<string, unknown>, call: CommandCall) => unknown;

export type CommandTable = Map<HostCommandName, CommandHandler>;
