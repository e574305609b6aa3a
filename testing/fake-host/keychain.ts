// The in-memory keychain behind store_auth_tokens, load_auth_tokens and clear_auth_tokens
//: one token pair, for the window "main" and the windows whose labels begin "panel-".
import { FakeHostError } from "./host-error.ts";
import type { CommandTable } from "./command-table.ts";

export interface TokenPair {
  accessToken: string;
  refreshToken: string;
}

export class FakeKeychain {
  pair: TokenPair | null = null;
}

function guardMainOrPanel(windowLabel: string): void {
  if (windowLabel !== "main" && !windowLabel.startsWith("panel-")) {
    throw new FakeHostError(`This command may only be invoked from the 'main' window or a 'panel-' window, not '${windowLabel}'.`);
  }
}

export function registerKeychainCommands(table: CommandTable, keychain: FakeKeychain): void {
  table.set("store_auth_tokens", (args, call) => {
    guardMainOrPanel(call.windowLabel);
    const { accessToken, refreshToken } = args;
    if (typeof accessToken !== "string" || typeof refreshToken !== "string") {
      throw new FakeHostError("invalid args for command store_auth_tokens: accessToken and refreshToken must be strings");
    }
    keychain.pair = { accessToken, refreshToken };
    return null;
  });
  table.set("load_auth_tokens", (_args, call) => {
    guardMainOrPanel(call.windowLabel);
    return keychain.pair ? { ...keychain.pair } : null;
  });
  table.set("clear_auth_tokens", (_args, call) => {
    guardMainOrPanel(call.windowLabel);
    keychain.pair = null;
    return null;
  });
}
