// GraphPositions: where the user has dragged nodes, kept whole under one key of
// "graph.json" through the key-value service, with the web view's local storage under
// the same key as the fallback when the service cannot be used.
import { oneAtATime } from "../kit/utils";
import type { XY } from "./layout";

export const GRAPH_POSITIONS_FILE = "graph.json";
export const GRAPH_POSITIONS_KEY = "graphPositions";

/** Graph node identifier → the node's top-left corner in graph coordinates. */
export type GraphPositions = Record<string, XY>;

const isMap = (value: unknown): value is GraphPositions =>
  typeof value === "object" && value !== null && !Array.isArray(value);

/** The stored position of `id`, when the map holds a usable one. */
export function storedPosition(positions: GraphPositions, id: string): XY | undefined {
  const entry = positions[id];
  return entry && Number.isFinite(entry.x) && Number.isFinite(entry.y) ? entry : undefined;
}

function readFallback(): GraphPositions {
  try {
    const text = localStorage.getItem(GRAPH_POSITIONS_KEY);
    const value: unknown = text ? JSON.parse(text) : null;
    return isMap(value) ? value : {};
  } catch {
    // A damaged item is worth no more than an empty one.
    return {};
  }
}

/**
 * The stored map: the file's when the service answers (an empty map when the key is
 * empty), else the local storage's. Never rejects.
 */
export async function loadGraphPositions(): Promise<GraphPositions> {
  let value: unknown;
  try {
    const { load } = await import("../platform/store");
    const store = await load(GRAPH_POSITIONS_FILE);
    value = await store.get(GRAPH_POSITIONS_KEY);
  } catch {
    return readFallback();
  }
  return isMap(value) ? value : {};
}

/**
 * Replaces the stored map with `positions` and saves the file at once. Never rejects.
 * One save at a time, in the order of the calls: the service may answer two opens out
 * of order, and an older map landing last would move the last dragged node back.
 */
export const saveGraphPositions = oneAtATime(async (positions: GraphPositions): Promise<void> => {
  try {
    const { load } = await import("../platform/store");
    const store = await load(GRAPH_POSITIONS_FILE);
    await store.set(GRAPH_POSITIONS_KEY, positions);
    await store.save();
  } catch {
    try {
      localStorage.setItem(GRAPH_POSITIONS_KEY, JSON.stringify(positions));
    } catch {
      // Nowhere left to keep them; the canvas still shows the new place.
    }
  }
});
