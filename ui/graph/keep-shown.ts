// A new derivation hands the canvas a whole new list, but the library redraws only the
// nodes and edges whose objects changed: reusing the object the canvas shows for every
// node and edge that came out the same keeps a re-read of unchanged notes cheap. The
// canvas's objects also carry the sizes it measured; a node handed without them is hidden
// and measured anew, every node at once after a re-read.
import { keepUnchanged } from "../stores/reads";
import type { CanvasEdge, CanvasNode, ConnectionEdgeData, Graph } from "./types";

function sameNode(a: CanvasNode, b: CanvasNode): boolean {
  const x = a.data as { label: string; nodeType?: string; image?: string };
  const y = b.data as typeof x;
  return (
    a.type === b.type &&
    a.style === b.style &&
    a.position.x === b.position.x &&
    a.position.y === b.position.y &&
    x.label === y.label &&
    x.nodeType === y.nodeType &&
    x.image === y.image
  );
}

function sameData(a?: ConnectionEdgeData, b?: ConnectionEdgeData): boolean {
  return a === b || (a !== undefined && b !== undefined && a.noteId === b.noteId && a.connLabel === b.connLabel);
}

// Edge styles and arrow heads are shared constants, so identity compares them.
function sameEdge(a: CanvasEdge, b: CanvasEdge): boolean {
  return (
    a.source === b.source &&
    a.target === b.target &&
    a.animated === b.animated &&
    a.style === b.style &&
    a.markerEnd === b.markerEnd &&
    sameData(a.data, b.data)
  );
}

// When every item came out the same and in the same order, the previous list itself: the
// canvas is then handed nothing new and does no work at all.
function reuse<T extends { id: string }>(previous: T[], next: T[], same: (a: T, b: T) => boolean): T[] {
  const kept = keepUnchanged(previous, next, (item) => item.id, same);
  const unchanged = kept.length === previous.length && kept.every((item, i) => item === previous[i]);
  return unchanged ? previous : kept;
}

// What the canvas holds selected or is dragging is not kept: the new derivation clears
// those marks.
const unmarked = (item: { selected?: boolean; dragging?: boolean }) => !item.selected && !item.dragging;

/**
 * `next`, with every node and edge equal to one of `shown` (what the canvas shows, or an
 * earlier derivation) and unmarked there replaced by that object, and either list
 * replaced by the shown one when nothing in it changed.
 */
export function keepShown(shown: Graph, next: Graph): Graph {
  return {
    nodes: reuse(shown.nodes, next.nodes, (a, b) => unmarked(a) && sameNode(a, b)),
    edges: reuse(shown.edges, next.edges, (a, b) => unmarked(a) && sameEdge(a, b)),
  };
}
