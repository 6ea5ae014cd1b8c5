// The knowledge graph in Chromium against the real development host: notes in real
// SQLite, positions in the real "graph.json" of a temporary data folder, images read by
// the host from real files.
import { describe, expect, it } from "vitest";
import { existsSync, mkdirSync, readdirSync, readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import type { Locator, Page } from "playwright-core";
import { skipWithoutDevhost, type Devhost } from "../tests/devhost";
import { eventually, openView, type PageOptions } from "./browser";
import { appSessions } from "./session";

const skip = skipWithoutDevhost("browser tests of the knowledge graph");
const start = appSessions();

interface SeedNote {
  id: string;
  title: string;
  tags?: string[];
  entities?: string[];
  connections?: string[];
  /** A file name in the data folder. */
  image?: string;
}

interface Start extends PageOptions {
  notes: SeedNote[];
  /** Written as "graph.json" before the host starts: a positions map, or raw text. */
  positions?: Record<string, { x: number; y: number }> | string;
  /** Prepares the data folder further. */
  prepare?: (dataDir: string) => void;
  settings?: Record<string, unknown>;
}

// The first note is the newest, as the store lists them.
async function seed(host: Devhost, notes: SeedNote[]): Promise<void> {
  const insert =
    "INSERT INTO notes (id, title, content, tags, entities, connections, summary, source, image, created_at, updated_at) " +
    "VALUES ($1, $2, $3, $4, $5, $6, '', 'text', $7, $8, $8)";
  for (const [i, note] of notes.entries()) {
    const at = new Date(Date.UTC(2026, 0, 1) - i * 60_000).toISOString();
    const list = (xs?: string[]) => JSON.stringify(xs ?? []);
    await host.exec(insert, [note.id, note.title, `About ${note.title}`, list(note.tags), list(note.entities), list(note.connections), note.image ? join(host.dataDir, note.image) : "", at]);
  }
}

/** The host with `notes` stored, the page loaded and the graph view open. */
async function openGraph(options: Start): Promise<{ host: Devhost; page: Page }> {
  const { positions } = options;
  const session = await start({
    ...options,
    prepare: (dataDir) => {
      if (positions !== undefined) {
        const text = typeof positions === "string" ? positions : JSON.stringify({ graphPositions: positions });
        writeFileSync(join(dataDir, "graph.json"), text);
      }
      options.prepare?.(dataDir);
    },
    setup: (host) => seed(host, options.notes),
  });
  const stored = typeof positions === "object" ? positions : {};
  await showGraph(session.page, options.notes[0].id, stored);
  return session;
}

/**
 * Opens the graph view; once the note's stored place (if any) is shown, fits every node
 * into view with the canvas's own button, as the canvas fits only its first drawing.
 */
async function showGraph(page: Page, noteId: string, stored: Record<string, { x: number; y: number }> = {}): Promise<void> {
  await openView(page, "Graph");
  const first = node(page, `note-${noteId}`);
  await first.waitFor();
  const place = stored[`note-${noteId}`];
  if (place) await eventually(async () => close(await placeOf(first), place)).toBe(true);
  await page.locator(".react-flow__controls-fitview").click();
}

const node = (page: Page, id: string) => page.locator(`.react-flow__node[data-id="${id}"]`);
const edge = (page: Page, id: string) => page.getByTestId(`rf__edge-${id}`);


async function centre(target: Locator): Promise<{ x: number; y: number }> {
  const box = (await target.boundingBox())!;
  return { x: box.x + box.width / 2, y: box.y + box.height / 2 };
}

/** Presses the mouse on `from`, moves it in steps to `to` and lets go. */
async function drag(page: Page, from: { x: number; y: number }, to: { x: number; y: number }): Promise<void> {
  await page.mouse.move(from.x, from.y);
  await page.mouse.down();
  await page.mouse.move(to.x, to.y, { steps: 12 });
  await page.mouse.up();
}

async function dragBy(page: Page, target: Locator, dx: number, dy: number): Promise<void> {
  const from = await centre(target);
  await drag(page, from, { x: from.x + dx, y: from.y + dy });
}

/** Draws a connection from the source handle of one node to the target handle of another. */
async function connect(page: Page, from: string, to: string): Promise<void> {
  const start = await centre(node(page, from).locator(".react-flow__handle.source"));
  const end = await centre(node(page, to).locator(".react-flow__handle.target"));
  await drag(page, start, end);
}

/** The node's place on the canvas, in graph coordinates. */
const placeOf = (target: Locator) =>
  target.evaluate((el) => {
    const [, x, y] = /translate\((-?[\d.e+-]+)px, ?(-?[\d.e+-]+)px\)/.exec((el as HTMLElement).style.transform)!;
    return { x: Number(x), y: Number(y) };
  });

const storedPositions = (host: Devhost) => {
  const file = join(host.dataDir, "graph.json");
  return existsSync(file) ? (JSON.parse(readFileSync(file, "utf8")).graphPositions as Record<string, { x: number; y: number }>) : undefined;
};

const connectionsOf = async (host: Devhost, id: string) =>
  JSON.parse((await host.sql<{ connections: string }>("SELECT connections FROM notes WHERE id = $1", [id]))[0].connections);

const close = (a: { x: number; y: number }, b: { x: number; y: number }) => Math.abs(a.x - b.x) < 0.01 && Math.abs(a.y - b.y) < 0.01;

// A one-pixel PNG.
const PNG = Buffer.from(
  "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAQAAAC1HAwCAAAAC0lEQVR42mNk+A8AAQUBAScY42YAAAAASUVORK5CYII=",
  "base64",
);

const TWO_NOTES: SeedNote[] = [
  { id: "a", title: "Alpha", tags: ["deep work"], connections: ["Topic x"] },
  { id: "b", title: "Beta" },
];
// Two notes with nothing else, whose identifiers place them on opposite sides of the
// circle when nothing is stored.
const APART: SeedNote[] = [
  { id: "left", title: "Alpha" },
  { id: "right", title: "Beta" },
];
// Laid out in one row so every node and edge can be reached.
const ROW = {
  "note-a": { x: 0, y: 0 },
  "note-b": { x: 0, y: 200 },
  "tag-deep_work": { x: 400, y: -150 },
  "conn-Topic_x": { x: 400, y: 0 },
};

describe.skipIf(skip)("knowledge graph", () => {
  it("keeps a dragged node where it was left, in graph.json and after a reload", async () => {
    const { host, page } = await openGraph({ notes: TWO_NOTES, positions: ROW });
    await dragBy(page, node(page, "note-a"), 90, 60);
    await eventually(() => storedPositions(host)?.["note-a"]).not.toEqual(ROW["note-a"]);
    const stored = storedPositions(host)!;
    expect(stored["note-b"]).toEqual(ROW["note-b"]);
    expect(close(await placeOf(node(page, "note-a")), stored["note-a"])).toBe(true);

    await page.reload();
    await showGraph(page, "a", stored);
  });

  it("stores no position for a node that is only clicked", async () => {
    const { host, page } = await openGraph({ notes: APART });
    await node(page, "note-right").click();
    await expect.poll(() => page.getByRole("heading", { name: "Beta" }).count()).toBe(1);
    // Saves land in order, so the drag's map shows whether the click stored anything;
    // the narrower canvas is fitted again so that the other node is in reach.
    await page.locator(".react-flow__controls-fitview").click();
    await dragBy(page, node(page, "note-left"), 40, 40);
    await eventually(() => storedPositions(host)?.["note-left"]).toBeDefined();
    expect(Object.keys(storedPositions(host)!)).toEqual(["note-left"]);
  });

  it.each([
    ["as fitted", false],
    ["zoomed out as far as it goes", true],
  ])("stores no position for a click whose pointer moves 1 to 3 px, %s", async (_name, zoomOut) => {
    const { host, page } = await openGraph({ notes: APART });
    const zoomOutButton = page.locator(".react-flow__controls-zoomout");
    if (zoomOut) {
      // A click's zoom lands a frame later, so the button can turn disabled between the
      // look and the click: the click is forced, and a disabled button ignores it.
      await eventually(async () => {
        if (await zoomOutButton.isEnabled()) await zoomOutButton.click({ force: true });
        return page.locator(".react-flow__viewport").evaluate((e) => (e as HTMLElement).style.transform);
      }).toMatch(/scale\(0\.2\)/);
    }
    for (const [dx, dy] of [[1, 0], [0, 2], [3, 0], [2, 2]]) {
      const from = await centre(node(page, "note-right"));
      await drag(page, from, { x: from.x + dx, y: from.y + dy });
    }
    // Saves land in order, so the drag's map shows whether a click stored anything.
    await dragBy(page, node(page, "note-left"), 40, 40);
    await eventually(() => storedPositions(host)?.["note-left"]).toBeDefined();
    expect(Object.keys(storedPositions(host)!)).toEqual(["note-left"]);
  });

  it("links two notes in connect mode, writing both notes' connections", async () => {
    const { host, page } = await openGraph({ notes: TWO_NOTES, positions: ROW });
    await page.getByRole("button", { name: "Connect" }).click();
    await expect.poll(() => page.getByText("🔗 Connect mode").count()).toBe(1);
    await connect(page, "note-b", "note-a");
    // The two notes are written side by side, so either may land first.
    await eventually(() => connectionsOf(host, "b")).toEqual(["Alpha"]);
    await eventually(() => connectionsOf(host, "a")).toEqual(["Topic x", "Beta"]);
    await eventually(() => edge(page, "e-note-a-note-b").count()).toBe(1);
    await expect.poll(() => page.getByRole("button", { name: "Connect" }).count()).toBe(1);
  });

  it("ignores a connection drawn outside connect mode", async () => {
    const { host, page } = await openGraph({ notes: TWO_NOTES, positions: ROW });
    await connect(page, "note-b", "note-a");
    await page.waitForTimeout(500);
    expect(await connectionsOf(host, "b")).toEqual([]);
    expect(await connectionsOf(host, "a")).toEqual(["Topic x"]);
  });

  it("links a note to a tag by adding the tag's text to the note's connections", async () => {
    const { host, page } = await openGraph({ notes: TWO_NOTES, positions: ROW });
    await page.getByRole("button", { name: "Connect" }).click();
    await connect(page, "note-b", "tag-deep_work");
    await eventually(() => connectionsOf(host, "b")).toEqual(["deep work"]);
    const [row] = await host.sql<{ tags: string }>("SELECT tags FROM notes WHERE id = 'b'");
    expect(row.tags).toBe("[]");
    await eventually(() => node(page, "conn-deep_work").count()).toBe(1);
  });

  it("removes a connection through its edge and only clears the selection on a tag edge", async () => {
    const { host, page } = await openGraph({ notes: TWO_NOTES, positions: ROW });
    await edge(page, "e-note-a-tag-deep_work").locator(".react-flow__edge-interaction").click({ force: true });
    await page.getByRole("button", { name: "Remove" }).click();
    await expect.poll(() => page.getByRole("button", { name: "Remove" }).count()).toBe(0);
    expect(await connectionsOf(host, "a")).toEqual(["Topic x"]);

    await edge(page, "e-note-a-conn-Topic_x").locator(".react-flow__edge-interaction").click({ force: true });
    await page.getByRole("button", { name: "Remove" }).click();
    await eventually(() => connectionsOf(host, "a")).toEqual([]);
    await eventually(() => node(page, "conn-Topic_x").count()).toBe(0);
  });

  it("deletes a note through its node and keeps its stored position", async () => {
    const { host, page } = await openGraph({ notes: TWO_NOTES, positions: ROW });
    await node(page, "note-b").click();
    await expect.poll(() => page.getByRole("heading", { name: "Beta" }).count()).toBe(1);
    await page.locator("button:has(svg.lucide-trash2)").click();
    await eventually(async () => (await host.sql("SELECT id FROM notes WHERE id = 'b'")).length).toBe(0);
    await eventually(() => node(page, "note-b").count()).toBe(0);
    expect(await page.getByRole("heading", { name: "Beta" }).count()).toBe(0);
    expect(storedPositions(host)?.["note-b"]).toEqual(ROW["note-b"]);
  });

  it("shows a note's image through the host and the label form when its file is missing", async () => {
    const { page } = await openGraph({
      notes: [
        { id: "left", title: "Picture", image: "shot.png" },
        { id: "right", title: "Missing", image: "gone.png" },
      ],
      prepare: (dataDir) => writeFileSync(join(dataDir, "shot.png"), PNG),
    });
    const image = node(page, "note-left").getByRole("img", { name: "Picture" });
    await eventually(() => image.getAttribute("src")).toMatch(/^data:image\/png;base64,/);
    await eventually(() => node(page, "note-right").textContent()).toBe("■Missing");
    expect(await node(page, "note-right").locator("img").count()).toBe(0);

    await node(page, "note-left").click();
    const panelImage = page.locator("img.h-32");
    await eventually(() => panelImage.getAttribute("src")).toMatch(/^data:image\/png;base64,/);
    await node(page, "note-right").click();
    await expect.poll(() => page.getByRole("heading", { name: "Missing" }).count()).toBe(1);
    expect(await panelImage.count()).toBe(0);
  });

  it("leaves an unreadable graph.json alone until a node is moved", async () => {
    const { host, page } = await openGraph({ notes: APART, positions: "{broken" });
    await page.waitForTimeout(500);
    expect(existsSync(join(host.dataDir, "graph.json"))).toBe(false);
    const aside = readdirSync(host.dataDir).find((name) => name.startsWith("graph.json.corrupt"));
    expect(readFileSync(join(host.dataDir, aside!), "utf8")).toBe("{broken");

    await dragBy(page, node(page, "note-left"), 40, 40);
    await eventually(() => Object.keys(storedPositions(host) ?? {})).toEqual(["note-left"]);
  });

  it("keeps positions in the page's local storage while graph.json cannot be used", async () => {
    const { host, page } = await openGraph({ notes: APART, prepare: (dataDir) => mkdirSync(join(dataDir, "graph.json")) });
    await dragBy(page, node(page, "note-left"), 60, 30);
    const kept = () => page.evaluate(() => localStorage.getItem("graphPositions"));
    await eventually(kept).not.toBeNull();
    const saved = JSON.parse((await kept())!)["note-left"];

    await page.reload();
    await showGraph(page, "left", { "note-left": saved });
    expect(readdirSync(join(host.dataDir, "graph.json"))).toEqual([]);
  });

  it.each([
    { theme: "dark", scheme: "light", colour: "rgb(255, 255, 255)" },
    { theme: "light", scheme: "dark", colour: "rgb(0, 0, 0)" },
    { theme: "system", scheme: "light", colour: "rgb(0, 0, 0)" },
    { theme: "system", scheme: "dark", colour: "rgb(255, 255, 255)" },
  ] as const)("draws nodes in the palette the page shows: $theme theme, $scheme system", async ({ theme, scheme, colour }) => {
    const { page } = await openGraph({ notes: TWO_NOTES, positions: ROW, settings: { theme }, colorScheme: scheme });
    const wrapper = node(page, "note-a").locator(".graph-node-wrapper");
    await eventually(() => wrapper.evaluate((el) => getComputedStyle(el).color)).toBe(colour);
  });

  it("adds its style block while open and removes it when another view opens", async () => {
    const { page } = await openGraph({ notes: TWO_NOTES, positions: ROW });
    expect(await page.locator("style#graph-theme-styles").count()).toBe(1);
    await openView(page, "Notes");
    await eventually(() => page.locator("style#graph-theme-styles").count()).toBe(0);
  });
});
