// @vitest-environment node
// The fake desktop host's pop-out relay and framework grants: the relay's shared cases (the
// host's own suite runs the same table) and the listing's refusals.
import { describe, expect, it } from "vitest";
import { FakeCapabilities } from "../../../testing/fake-host/capabilities.ts";
import type { CommandTable } from "../../../testing/fake-host/command-table.ts";
import { FakeHostError } from "../../../testing/fake-host/host-error.ts";
import { loadPopoutEmitCases } from "../../../testing/fake-host/popout-emit-cases.ts";
import { registerPopoutRelay } from "../../../testing/fake-host/popout-relay.ts";

describe("the fake host's pop-out relay", () => {
  it.each(loadPopoutEmitCases().map((testCase) => [`${testCase.window} ${JSON.stringify(testCase.args)}`, testCase] as const))("%s", async (_name, testCase) => {
    const delivered: { event: string; payload: unknown }[] = [];
    const handlers: CommandTable = new Map();
    registerPopoutRelay(handlers, async (event, payload) => void delivered.push({ event, payload }));
    const answer = await Promise.resolve()
      .then(() => handlers.get("popout_emit")!(testCase.args, { windowLabel: testCase.window, page: {} as never, channel: () => ({}) as never }))
      .then(
        (value) => ({ value }),
        (error: unknown) => ({ error: error instanceof FakeHostError ? error.payload : error }),
      );
    if (testCase.error) {
      expect(answer).toEqual({ error: testCase.error });
      expect(delivered).toEqual([]);
    } else {
      expect(answer).toEqual({ value: null });
      expect(delivered).toEqual([testCase.delivered]);
    }
  });
});

describe("the fake host's framework grants", () => {
  it("lets each window pattern call what the resolved listing grants it, and refuses the rest", () => {
    const acl = new FakeCapabilities();
    const cases: [string, string, boolean][] = [
      ["main", "plugin:event|emit", true],
      ["main", "plugin:webview|create_webview_window", true],
      ["panel-s1-notes", "plugin:event|listen", true],
      ["panel-s1-notes", "plugin:window|close", true],
      ["panel-s1-notes", "plugin:event|emit", false],
      ["panel-s1-notes", "plugin:event|emit_to", false],
      ["panel-s1-notes", "plugin:opener|open_url", false],
      ["other", "plugin:store|get", false],
      // The application's own commands keep their own window rules.
      ["other", "popout_emit", true],
    ];
    const outcome = (label: string, cmd: string) => {
      try {
        acl.check(label, cmd);
        return true;
      } catch (error) {
        expect((error as FakeHostError).payload).toBe(`${cmd} not allowed by ACL`);
        return false;
      }
    };
    expect(cases.map(([label, cmd]) => outcome(label, cmd))).toEqual(cases.map(([, , allowed]) => allowed));
  });
});
