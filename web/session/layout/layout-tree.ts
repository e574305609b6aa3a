// The viewer's layout tree and its operations. A node is a tile (a panel id), a two-way split,
// an n-way split or a tab group; the viewer builds tiles and two-way splits, the other forms come
// from the tiling component or from storage, and every operation here takes all four.

export type LayoutDirection = "row" | "column";

export interface LayoutSplit {
  direction: LayoutDirection;
  first: LayoutNode;
  second: LayoutNode;
  /** Share of `first`, 0 to 100; 50 when absent. */
  splitPercentage?: number;
}

export interface LayoutMultiSplit {
  type?: "split";
  direction: LayoutDirection;
  children: LayoutNode[];
  splitPercentages?: number[];
}

export interface LayoutTabs {
  type?: "tabs";
  tabs: string[];
  activeTabIndex: number;
}

export type LayoutNode = string | LayoutSplit | LayoutMultiSplit | LayoutTabs;
export type Layout = LayoutNode | null;

/** The smallest tile, in px, for adding panels and accepting resizes. */
export const MIN_TILE_PX = 258;
/** New panels take 30 % beside or under what is there. */
export const EXISTING_SHARE = 70;
const MIN_SHARE = 5;
const MAX_SHARE = 95;

export const isTile = (node: LayoutNode): node is string => typeof node === "string";
export const isSplit = (node: LayoutNode): node is LayoutSplit => typeof node === "object" && "first" in node;
export const isMultiSplit = (node: LayoutNode): node is LayoutMultiSplit => typeof node === "object" && "children" in node;
export const isTabs = (node: LayoutNode): node is LayoutTabs => typeof node === "object" && "tabs" in node;

const equalShares = (count: number): number[] => Array.from({ length: count }, () => 100 / count);

/** The shares of an n-way split's children, equal when absent or unusable. */
function sharesOf(node: LayoutMultiSplit): number[] {
  const shares = node.splitPercentages;
  return shares && shares.length === node.children.length ? shares : equalShares(node.children.length);
}

function fromChildren(node: LayoutMultiSplit, children: LayoutNode[], keepShares: boolean): Layout {
  if (children.length === 0) return null;
  if (children.length === 1) return children[0]!;
  return { ...node, children, splitPercentages: keepShares ? sharesOf(node) : equalShares(children.length) };
}

function fromTabs(node: LayoutTabs, tabs: string[]): Layout {
  if (tabs.length === 0) return null;
  if (tabs.length === 1) return tabs[0]!;
  return { ...node, tabs, activeTabIndex: Math.min(Math.max(0, node.activeTabIndex), tabs.length - 1) };
}

/** Removes every tile of `id`; what is left closes up around the gap. */
export function removePanel(tree: Layout, id: string): Layout {
  if (tree === null) return null;
  if (isTile(tree)) return tree === id ? null : tree;
  if (isTabs(tree)) return fromTabs(tree, tree.tabs.filter((tab) => tab !== id));
  if (isMultiSplit(tree)) {
    const children = tree.children.map((child) => removePanel(child, id)).filter((child): child is LayoutNode => child !== null);
    return fromChildren(tree, children, children.length === tree.children.length);
  }
  const first = removePanel(tree.first, id);
  const second = removePanel(tree.second, id);
  if (first === null) return second;
  if (second === null) return first;
  return { ...tree, first, second };
}

/** Drops empty groups, unwraps single children, and resets shares that leave a pane all but hidden. */
export function normaliseLayout(tree: Layout): Layout {
  if (tree === null || isTile(tree)) return tree;
  if (isTabs(tree)) return fromTabs(tree, tree.tabs);
  if (isMultiSplit(tree)) {
    const children = tree.children.map(normaliseLayout).filter((child): child is LayoutNode => child !== null);
    const normalised = fromChildren(tree, children, children.length === tree.children.length);
    if (normalised !== null && isMultiSplit(normalised) && normalised.splitPercentages!.some((share) => share < MIN_SHARE)) {
      return { ...normalised, splitPercentages: equalShares(normalised.children.length) };
    }
    return normalised;
  }
  const first = normaliseLayout(tree.first);
  const second = normaliseLayout(tree.second);
  if (first === null) return second;
  if (second === null) return first;
  const share = tree.splitPercentage;
  return { ...tree, first, second, ...(share !== undefined && (share < MIN_SHARE || share > MAX_SHARE) ? { splitPercentage: 50 } : {}) };
}

export function panelSet(tree: Layout): Set<string> {
  const panels = new Set<string>();
  const visit = (node: LayoutNode) => {
    if (isTile(node)) panels.add(node);
    else if (isTabs(node)) node.tabs.forEach((tab) => panels.add(tab));
    else if (isMultiSplit(node)) node.children.forEach(visit);
    else {
      visit(node.first);
      visit(node.second);
    }
  };
  if (tree !== null) visit(tree);
  return panels;
}

/** The narrowest (axis "row") or lowest (axis "column") tile in a container of `size` px. */
function smallestTile(tree: Layout, size: number, axis: LayoutDirection): number {
  if (tree === null) return Infinity;
  if (isTile(tree) || isTabs(tree)) return size;
  if (isMultiSplit(tree)) {
    const shares = sharesOf(tree);
    return Math.min(...tree.children.map((child, index) => smallestTile(child, tree.direction === axis ? (size * shares[index]!) / 100 : size, axis)));
  }
  const share = tree.splitPercentage ?? 50;
  const along = tree.direction === axis;
  return Math.min(smallestTile(tree.first, along ? (size * share) / 100 : size, axis), smallestTile(tree.second, along ? (size * (100 - share)) / 100 : size, axis));
}

export const smallestTileWidth = (tree: Layout, width: number): number => smallestTile(tree, width, "row");
export const smallestTileHeight = (tree: Layout, height: number): number => smallestTile(tree, height, "column");

type Shape = string | { direction: LayoutDirection; children: Shape[] } | { tabs: string[] };

function shapeOf(node: LayoutNode): Shape {
  if (isTile(node)) return node;
  if (isTabs(node)) return { tabs: node.tabs };
  if (isMultiSplit(node)) return { direction: node.direction, children: node.children.map(shapeOf) };
  return { direction: node.direction, children: [shapeOf(node.first), shapeOf(node.second)] };
}

/** Equal trees when shares are ignored; a two-way split equals an n-way split of the same two. */
export function sameStructure(a: Layout, b: Layout): boolean {
  if (a === null || b === null) return a === b;
  return JSON.stringify(shapeOf(a)) === JSON.stringify(shapeOf(b));
}

const known = (size: number | undefined): size is number => size !== undefined && Number.isFinite(size) && size > 0;

/** A row of the tree and the new tile at 70 %, or a column when the row would squeeze a tile. */
export function addPanel(tree: Layout, id: string, width?: number, height?: number): LayoutNode {
  if (tree === null) return id;
  const row: LayoutSplit = { direction: "row", first: tree, second: id, splitPercentage: EXISTING_SHARE };
  if (!known(width) || smallestTileWidth(row, width) >= MIN_TILE_PX) return row;
  const column: LayoutSplit = { direction: "column", first: tree, second: id, splitPercentage: EXISTING_SHARE };
  if (known(height) && smallestTileHeight(column, height) < MIN_TILE_PX) return row;
  return column;
}

/** A drag is always taken; a resize that squeezes a tile under 258 px further is refused. */
export function acceptChange(next: Layout, previous: Layout, width?: number, height?: number): Layout {
  if (next === null || previous === null || !sameStructure(next, previous)) return next;
  if (known(width)) {
    const narrowest = smallestTileWidth(next, width);
    if (narrowest < MIN_TILE_PX && narrowest < smallestTileWidth(previous, width)) return previous;
  }
  if (known(height)) {
    const lowest = smallestTileHeight(next, height);
    if (lowest < MIN_TILE_PX && lowest < smallestTileHeight(previous, height)) return previous;
  }
  return next;
}
