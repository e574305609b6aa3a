// Command handlers of the fake host, by command name.
import type { PageLike } from "./playwright-like.ts";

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

export type CommandTable = Map<string, CommandHandler>;
