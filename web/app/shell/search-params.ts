// Search-parameter validation: the router has already turned JSON-looking values into numbers,
// booleans and so on; a route keeps a key only when its value is still a text. A dropped key is
// set to undefined rather than left out, since the router lays a route's result over the raw
// values of the routes above it.
type Search = Record<string, unknown>;

export function textKeys<K extends string>(keys: readonly K[]): (search: Search) => { [P in K]?: string } {
  return (search) => {
    const kept: { [P in K]?: string } = {};
    for (const key of keys) {
      const value = search[key];
      kept[key] = typeof value === "string" ? value : undefined;
    }
    return kept;
  };
}
