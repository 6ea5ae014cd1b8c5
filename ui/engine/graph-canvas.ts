// The graph's canvas as the walks read it: where a node is drawn, whether it is drawn
// yet, and the places stored in the real "graph.json".
import { join } from "node:path";
import { GRAPH_POSITIONS_FILE, GRAPH_POSITIONS_KEY } from "../graph/positions";
import type { App } from "./app";

export type XY = { x: number; y: number };

/** The CSS selector of the node whose identifier is `id`, e.g. "note-w1". */
export const nodeSelector = (id: string) => `.react-flow__node[data-id="${id}"]`;

/** Where the node matching `selector` stands on the canvas, from its transform; null while it is not drawn. */
export const placeOnCanvas = (app: App, selector: string) =>
  app.run<XY | null>(
    `const m = /translate\\((-?[\\d.e+-]+)px, ?(-?[\\d.e+-]+)px\\)/.exec(document.querySelector(arguments[0])?.style.transform ?? "");
     return m && { x: Number(m[1]), y: Number(m[2]) };`,
    selector,
  );

/** Whether the node matching `selector` is drawn: measured by the canvas, so no longer hidden. */
export const nodeDrawn = (app: App, selector: string) =>
  app.run<boolean>(`const n = document.querySelector(arguments[0]); return !!n && n.style.visibility !== "hidden"`, selector);

/** The positions map in the program's "graph.json". */
export const storedPlaces = (app: App) =>
  JSON.parse(app.readFile(join(app.folders.appData, GRAPH_POSITIONS_FILE)))[GRAPH_POSITIONS_KEY] as Record<string, XY>;

export const near = (a: XY | null | undefined, b: XY) => !!a && Math.abs(a.x - b.x) < 0.01 && Math.abs(a.y - b.y) < 0.01;
