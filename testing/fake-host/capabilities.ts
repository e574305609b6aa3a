// The framework-command grants of each window pattern, read from the host's resolved capability
// listing, so the fake refuses what the real host refuses: "plugin:<name>|<command> not allowed
// by ACL". The application's own commands have their own window rules and are not listed.
import { readFileSync } from "node:fs";
import { fileURLToPath } from "node:url";
import { FakeHostError } from "./host-error.ts";

const RESOLVED = fileURLToPath(new URL("../../desktop/config/capabilities/resolved.txt", import.meta.url));

/** The listing's sections: a window pattern ("main", "panel-*") and the commands it may call. */
export function readCapabilities(text = readFileSync(RESOLVED, "utf8")): Map<string, Set<string>> {
  const grants = new Map<string, Set<string>>();
  let current: Set<string> | null = null;
  for (const line of text.split("\n")) {
    const section = /^\[(.+)\]$/.exec(line.trim());
    if (section) {
      current = section[1] === "scopes" ? null : new Set<string>();
      if (current) grants.set(section[1]!, current);
    } else if (current && line.startsWith("plugin:")) {
      current.add(line.split(/\s+/)[0]!);
    }
  }
  return grants;
}

/** A window pattern's "*" matches any run of characters. */
export function labelMatches(pattern: string, label: string): boolean {
  const expression = pattern.split("*").map((part) => part.replace(/[.+?^${}()|[\]\\]/g, "\\$&")).join(".*");
  return new RegExp(`^${expression}$`).test(label);
}

export class FakeCapabilities {
  constructor(private readonly grants = readCapabilities()) {}

  /** Throws the host's refusal when the window may not call this framework command. */
  check(windowLabel: string, cmd: string): void {
    if (!cmd.startsWith("plugin:")) return;
    for (const [pattern, commands] of this.grants) {
      if (commands.has(cmd) && labelMatches(pattern, windowLabel)) return;
    }
    throw new FakeHostError(`${cmd} not allowed by ACL`);
  }
}
