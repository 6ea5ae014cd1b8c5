// The canvas's nodes and edges as view state, with the library's own changes applied.
// The library applies a list of changes at a cost of the number of changes times the
// number of items: with thousands of nodes, the first measuring of every node (one
// change each) or the unselecting of everything at the start of a drag is one long
// stall. So each item is handed only its own changes, and a selection change that
// selects nothing new or unselects what is not selected is dropped first.
import { useCallback, useState } from "react";
import { applyEdgeChanges, applyNodeChanges, type EdgeChange, type NodeChange } from "reactflow";
import type { CanvasEdge, CanvasNode } from "./types";

type Change = NodeChange | EdgeChange;
type Item = { id: string; selected?: boolean };

/** `changes` without the selection changes that leave `items` as they are. */
export function effectiveChanges<C extends Change>(changes: C[], items: readonly Item[]): C[] {
  if (!changes.some((c) => c.type === "select")) return changes;
  const selected = new Set<string>();
  for (const item of items) if (item.selected) selected.add(item.id);
  return changes.filter((c) => c.type !== "select" || c.selected !== selected.has(c.id));
}

/**
 * What `apply(changes, items)` gives, with `apply` run once per changed item on its own
 * changes. Lists that add or replace items go to `apply` whole, as only it knows where
 * the new items go.
 */
export function applyByItem<T extends Item, C extends Change>(changes: C[], items: T[], apply: (changes: C[], items: T[]) => T[]): T[] {
  const own = new Map<string, C[]>();
  for (const change of changes) {
    if (!("id" in change)) return apply(changes, items);
    const list = own.get(change.id);
    if (list) list.push(change);
    else own.set(change.id, [change]);
  }
  const next: T[] = [];
  for (const item of items) {
    const mine = own.get(item.id);
    if (mine) next.push(...apply(mine, [item]));
    else next.push(item);
  }
  return next;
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
        return effective.length === 0 ? current : applyByItem(effective, current, apply);
      }),
    [apply],
  );
  return [items, setItems, onChange] as const;
}

const applyToNodes = (changes: NodeChange[], nodes: CanvasNode[]) => applyNodeChanges(changes, nodes);
const applyToEdges = (changes: EdgeChange[], edges: CanvasEdge[]) => applyEdgeChanges(changes, edges);

export const useCanvasNodes = (first: CanvasNode[]) => useCanvasState(first, applyToNodes);
export const useCanvasEdges = (first: CanvasEdge[]) => useCanvasState(first, applyToEdges);
