import { expect, it } from "vitest";
import { assertUnreachable } from "./assert-unreachable.ts";

it("throws with the JSON text of the unhandled variant", () => {
  const variant = { kind: "x" } as never;
  expect(() => assertUnreachable(variant)).toThrow(new Error('Unhandled variant: {"kind":"x"}'));
});
