// The tiling view of the viewer: react-mosaic-component (with react-dnd) showing the layout
// tree, tiles with a draggable title bar, split handles and drop targets. Every change it
// reports is normalised and goes through the accept rule, so a resize that squeezes a tile
// under the smallest size snaps back while a drag is always taken.
import "react-mosaic-component/react-mosaic-component.css";
import "./tiling-view.css";
import { useCallback, type ReactNode } from "react";
import { Mosaic, MosaicWindow, type MosaicNode } from "react-mosaic-component";
import { acceptChange, isMultiSplit, isTabs, isTile, normaliseLayout, type Layout, type LayoutNode } from "./layout-tree.ts";

/** Smallest pane while resizing, as a share of its split. */
export const MIN_PANE_PERCENT = 10;

export interface TilingViewProps {
  layout: Layout;
  onLayoutChange(layout: Layout): void;
  /** The container's size, for the accept rule. */
  width?: number;
  height?: number;
  titleOf(panelId: string): string;
  renderTile(panelId: string): ReactNode;
  /** The buttons at the right of a tile's title bar. */
  toolbarControls?(panelId: string): ReactNode;
  /** Attributes of a tile's body (e.g. the selection toolbar's surface name). */
  bodyAttributes?(panelId: string): Record<string, string>;
  emptyView?: ReactNode;
  /** Smallest pane while resizing, as a share of its split. */
  minPanePercent?: number;
}

/** The component's own tree form: every split n-way with explicit shares. */
export function toMosaicNode(node: LayoutNode): MosaicNode<string> {
  if (isTile(node)) return node;
  if (isTabs(node)) return { type: "tabs", tabs: [...node.tabs], activeTabIndex: node.activeTabIndex };
  if (isMultiSplit(node)) {
    const shares = node.splitPercentages?.length === node.children.length ? node.splitPercentages : node.children.map(() => 100 / node.children.length);
    return { type: "split", direction: node.direction, children: node.children.map(toMosaicNode), splitPercentages: [...shares] };
  }
  const share = node.splitPercentage ?? 50;
  return { type: "split", direction: node.direction, children: [toMosaicNode(node.first), toMosaicNode(node.second)], splitPercentages: [share, 100 - share] };
}

export function TilingView({ layout, onLayoutChange, width, height, titleOf, renderTile, toolbarControls, bodyAttributes, emptyView, minPanePercent = MIN_PANE_PERCENT }: TilingViewProps) {
  const onChange = useCallback(
    (next: MosaicNode<string> | null) => onLayoutChange(acceptChange(normaliseLayout(next as Layout), layout, width, height)),
    [layout, onLayoutChange, width, height],
  );
  return (
    <Mosaic<string>
      className="vt-tiling"
      value={layout === null ? null : toMosaicNode(layout)}
      onChange={onChange}
      resize={{ minimumPaneSizePercentage: minPanePercent }}
      zeroStateView={<div className="vt-tiling-empty">{emptyView}</div>}
      renderTile={(id, path) => (
        <MosaicWindow<string> path={path} title={titleOf(id)} toolbarControls={toolbarControls ? toolbarControls(id) : <></>} className="vt-tile" renderPreview={() => <div className="vt-tile-preview" />}>
          <div className="vt-tile-body" data-panel={id} {...bodyAttributes?.(id)}>
            {renderTile(id)}
          </div>
        </MosaicWindow>
      )}
    />
  );
}
