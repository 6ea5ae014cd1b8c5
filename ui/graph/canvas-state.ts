// The canvas's nodes and edges as view state, with the library's own changes applied.
// At the start of every drag (nodes are not selected by dragging) the library
// unselects every node and edge, one change each, and applying a list of changes costs
// the number of changes times the number of items: with thousands of edges that is one
// long stall per drag. A selection change that selects nothing new or unselects what is
// not selected changes nothing, so it is dropped before the rest are applied.
import { useCallback, useState } from "react";
import { applyEdgeChanges, applyNodeChanges, type EdgeChange, type NodeChange } from "reactflow";
import type { CanvasEdge, CanvasNode } from "./types";

type Change = NodeChange | EdgeChange;

/** `changes` without the selection changes that leave `items` as they are. */
export function effectiveChanges<C extends Change>(changes: C[], items: readonly { id: string; selected?: boolean }[]): C[] {
  if (!changes.some((c) => c.type === "select")) return changes;
  const selected = new Set<string>();
  for (const item of items) if (item.selected) selected.add(item.id);
  return changes.filter((c) => c.type !== "select" || c.selected !== selected.has(c.id));
}

function useCanvasState<T extends CanvasNode | CanvasEdge, C extends Change>(
  first: T[],
  apply: (changes: C[], items: T[]) => T[],
) {
  const [items, setItems] = useState(first);
  const onChange = useCallback(
    (changes: C[]) =>
      setItems((current) => {
        const effective = effectiveChanges(changes, current);
        return effective.length === 0 ? current : apply(effective, current);
      }),
    [apply],
  );
  return [items, setItems, onChange] as const;
}

const applyToNodes = (changes: NodeChange[], nodes: CanvasNode[]) => applyNodeChanges(changes, nodes);
const applyToEdges = (changes: EdgeChange[], edges: CanvasEdge[]) => applyEdgeChanges(changes, edges);

export const useCanvasNodes = (first: CanvasNode[]) => useCanvasState(first, applyToNodes);
export const useCanvasEdges = (first: CanvasEdge[]) => useCanvasState(first, applyToEdges);
