// The guard at the end of an exhaustive choice over a closed set of variants.
export function assertUnreachable(value: never): never {
  throw new Error(`Unhandled variant: ${JSON.stringify(value)}`);
}
