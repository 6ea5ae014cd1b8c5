// The knowledge graph in the real engine: a user drags a note's node, ends the program
// and starts it again, and finds the node where it was left; the place is in the real
// "graph.json" as well. A screenshot of the graph in each theme is kept with the report.
import { describe, expect, it } from "vitest";
import { writeFileSync } from "node:fs";
import { join } from "node:path";
import { DEFAULT_SETTINGS, SETTINGS_FILE, SETTINGS_KEY } from "../stores/app";
import { startApp, waitFor, type App } from "./app";
import { near, nodeDrawn, nodeSelector, placeOnCanvas, storedPlaces } from "./graph-canvas";
import { CONTROL_KEY } from "./webdriver";

const DB = "sqlite:quorvanel.db";
const NOTES = [
  { id: "w1", title: "Garden plan", tags: ["garden", "spring"], entities: ["Alice"], connections: ["Seeds"] },
  { id: "w2", title: "Seeds", tags: ["garden"], entities: [], connections: [] },
  { id: "w3", title: "Reading list", tags: ["books"], entities: ["Library"], connections: [] },
];
const DRAGGED = nodeSelector("note-w1");
// A stored place at the middle of the circles, where no other node lies over the one dragged.
const START = { x: -50, y: -20 };

async function storeNotes(app: App): Promise<void> {
  const insert =
    "INSERT INTO notes (id, title, content, tags, entities, connections, summary, source, image, created_at, updated_at) " +
    "VALUES ($1, $2, $3, $4, $5, $6, '', 'text', '', $7, $7)";
  for (const [i, n] of NOTES.entries()) {
    const at = new Date(Date.UTC(2026, 0, 2) - i * 60_000).toISOString();
    const values = [n.id, n.title, `About ${n.title}`, JSON.stringify(n.tags), JSON.stringify(n.entities), JSON.stringify(n.connections), at];
    expect(await app.invoke("plugin:sql|execute", { db: DB, query: insert, values })).toMatchObject({ ok: true });
  }
}

/** The graph view open with the dragged note's node drawn (measured, so no longer hidden). */
async function showGraph(app: App): Promise<void> {
  await app.openView("Graph");
  await waitFor("the note's node", () => nodeDrawn(app, DRAGGED));
}

const storedPlace = (app: App) => storedPlaces(app)["note-w1"];

describe("knowledge graph in the real engine", () => {
  it("keeps a dragged node where it was left across a restart, in graph.json too, in both themes", async () => {
    const app = await startApp({
      settings: { ...DEFAULT_SETTINGS, theme: "dark" },
      prepare: (folders) => writeFileSync(join(folders.appData, "graph.json"), JSON.stringify({ graphPositions: { "note-w1": START } })),
    });
    await waitFor("the welcome note", async () => (await app.sql("SELECT id FROM notes")).length > 0);
    await storeNotes(app);
    await app.pressKeys([CONTROL_KEY, "r"]);
    await app.ready();
    await showGraph(app);
    await waitFor("the stored place", async () => near(await placeOnCanvas(app, DRAGGED), START));

    await app.drag(DRAGGED, 120, 60);
    const stored = await waitFor("the dragged place in graph.json", () => {
      const place = storedPlace(app);
      return near(place, START) ? undefined : place;
    });
    // The place is saved when the drag stops; the canvas may draw it a frame later.
    await waitFor("the canvas to show the stored place", async () => near(await placeOnCanvas(app, DRAGGED), stored));
    expect(await app.run<number>("return document.querySelectorAll('.react-flow__node').length")).toBe(15);
    await app.keepReport("graph-dark");

    await app.restart();
    await showGraph(app);
    await waitFor("the node where it was left", async () => near(await placeOnCanvas(app, DRAGGED), stored));

    // The light theme from the settings file, on the next start.
    writeFileSync(join(app.folders.appData, SETTINGS_FILE), JSON.stringify({ [SETTINGS_KEY]: { ...DEFAULT_SETTINGS, theme: "light" } }));
    await app.restart();
    await showGraph(app);
    await waitFor("the node where it was left", async () => near(await placeOnCanvas(app, DRAGGED), stored));
    const colour = await app.run<string>(`return getComputedStyle(document.querySelector(arguments[0] + " .graph-node-wrapper")).color`, DRAGGED);
    expect(colour).toBe("rgb(0, 0, 0)");
    await app.keepReport("graph-light");
    expect(storedPlace(app)).toEqual(stored);
    expect(await app.problems()).toEqual([]);
  });
});
