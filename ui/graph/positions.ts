// GraphPositions: where the user has dragged nodes, kept whole under one key of
// "graph.json" through the key-value service, with the web view's local storage under
// the same key as the fallback when the service cannot be used. A map that could not be
// stored is told to the user.
import { oneAtATime } from "../kit/utils";
import { failureStreak } from "../stores/notices";
import type { Store } from "../platform/store";
import type { XY } from "./layout";

export const GRAPH_POSITIONS_FILE = "graph.json";
export const GRAPH_POSITIONS_KEY = "graphPositions";
export const POSITION_NOT_STORED = "Could not store the node's position";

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
 * empty), else the local storage's. Read once the saves under way are stored, so a view
 * opened again meanwhile shows the last drag. Never rejects.
 */
export async function loadGraphPositions(): Promise<GraphPositions> {
  await saveInTurn.idle();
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

/** Whether the local storage took the map. */
function keepInFallback(positions: GraphPositions): boolean {
  try {
    localStorage.setItem(GRAPH_POSITIONS_KEY, JSON.stringify(positions));
    return true;
  } catch {
    return false;
  }
}

const notStored = failureStreak(POSITION_NOT_STORED);

// A file that opens but cannot be saved is the one the next start reads, so the copy in
// the local storage is no stand-in then; it is only while the file cannot be opened.
async function storePositions(positions: GraphPositions): Promise<void> {
  let store: Store;
  try {
    const { load } = await import("../platform/store");
    store = await load(GRAPH_POSITIONS_FILE);
  } catch (error) {
    if (keepInFallback(positions)) notStored.succeeded();
    else notStored.failed(error);
    return;
  }
  try {
    await store.set(GRAPH_POSITIONS_KEY, positions);
    await store.save();
    notStored.succeeded();
  } catch (error) {
    keepInFallback(positions);
    notStored.failed(error);
  }
}

// One save at a time, in the order of the calls: the service may answer two opens out of
// order, and an older map landing last would move the last dragged node back.
const saveInTurn = oneAtATime(storePositions);

/** Replaces the stored map with `positions` and saves the file at once. Never rejects. */
export function saveGraphPositions(positions: GraphPositions): Promise<void> {
  return saveInTurn(positions);
}
