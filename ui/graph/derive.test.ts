import { describe, expect, it } from "vitest";
import type { Note } from "../stores/types";
import { aNote } from "../tests/note-fixture";
import { deriveGraph, graphCounts, noteLabel } from "./derive";
import { keepShown } from "./keep-shown";
import { initialPosition } from "./layout";
import type { GraphPositions } from "./positions";
import type { CanvasNode } from "./types";

const note = (id: string, patch: Partial<Note> = {}): Note =>
  aNote({ id, title: id.toUpperCase(), image: "", created_at: "2026-01-01T00:00:00.000Z", updated_at: "2026-01-01T00:00:00.000Z", ...patch });

const nodeSummary = (n: CanvasNode) => `${n.id}=${n.data.label}`;

interface DerivationCase {
  name: string;
  notes: Note[];
  nodes: string[];
  edges: string[];
}

const cases: DerivationCase[] = [
  {
    name: "no notes: the placeholder alone",
    notes: [],
    nodes: ["empty=No notes yet"],
    edges: [],
  },
  {
    name: "a note with a tag, an entity and a connection",
    notes: [note("a", { tags: ["t"], entities: ["e"], connections: ["c"] })],
    nodes: ["note-a=A", "tag-t=t", "entity-e=e", "conn-c=c"],
    edges: ["e-note-a-tag-t", "e-note-a-entity-e", "e-note-a-conn-c"],
  },
  {
    name: "shared titles: the connection links the older note",
    notes: [note("linker", { connections: ["Same"] }), note("newer", { title: "Same" }), note("older", { title: "Same" })],
    nodes: ["note-linker=LINKER", "conn-Same=Same", "note-newer=Same", "note-older=Same"],
    edges: ["e-note-linker-conn-Same", "e-note-linker-note-older"],
  },
  {
    name: "a note naming its own title: a label node, no link to itself",
    notes: [note("s", { title: "Self", connections: ["Self"] })],
    nodes: ["note-s=Self", "conn-Self=Self"],
    edges: ["e-note-s-conn-Self"],
  },
  {
    name: "a repeated tag: one node, an edge for each time",
    notes: [note("a", { tags: ["x", "x"] })],
    nodes: ["note-a=A", "tag-x=x"],
    edges: ["e-note-a-tag-x", "e-note-a-tag-x"],
  },
  {
    name: "one text as tag, entity and label: three nodes",
    notes: [note("a", { tags: ["x"], entities: ["x"], connections: ["x"] })],
    nodes: ["note-a=A", "tag-x=x", "entity-x=x", "conn-x=x"],
    edges: ["e-note-a-tag-x", "e-note-a-entity-x", "e-note-a-conn-x"],
  },
  {
    name: "other white space: the first spelling names the shared node",
    notes: [note("a", { tags: ["deep work"] }), note("b", { tags: ["deep\twork", "deep_work"] })],
    nodes: ["note-a=A", "tag-deep_work=deep work", "note-b=B"],
    edges: ["e-note-a-tag-deep_work", "e-note-b-tag-deep_work", "e-note-b-tag-deep_work"],
  },
  {
    name: "a title named twice links once; notes link both ways when both name each other",
    notes: [note("a", { connections: ["B", "B"] }), note("b", { connections: ["A"] })],
    nodes: ["note-a=A", "conn-B=B", "note-b=B", "conn-A=A"],
    edges: ["e-note-a-conn-B", "e-note-a-conn-B", "e-note-b-conn-A", "e-note-a-note-b", "e-note-b-note-a"],
  },
  {
    name: "a connection matches a title exactly, not by its identifier",
    notes: [note("a", { connections: ["b"] }), note("b", { title: "B" })],
    nodes: ["note-a=A", "conn-b=b", "note-b=B"],
    edges: ["e-note-a-conn-b"],
  },
];

describe("deriveGraph", () => {
  it.each(cases)("$name", ({ notes, nodes, edges }) => {
    const graph = deriveGraph(notes, {});
    expect(graph.nodes.map(nodeSummary)).toEqual(nodes);
    expect(graph.edges.map((e) => e.id)).toEqual(edges);
  });

  it("places each kind on its own circle unless a position is stored", () => {
    const notes = [note("a", { tags: ["deep work"], entities: ["E"], connections: ["C"] }), note("b")];
    const stored: GraphPositions = { "note-b": { x: 5.5, y: -7 }, "tag-other": { x: 1, y: 1 } };
    const places = Object.fromEntries(deriveGraph(notes, stored).nodes.map((n) => [n.id, n.position]));
    expect(places).toEqual({
      "note-a": initialPosition("a", 2),
      "tag-deep_work": initialPosition("deep work", 3),
      "entity-E": initialPosition("E", 4),
      "conn-C": initialPosition("C", 5),
      "note-b": { x: 5.5, y: -7 },
    });
  });

  it("ignores a stored entry that is not a position", () => {
    const stored = { "note-a": null, "note-b": { x: "1", y: 2 } } as unknown as GraphPositions;
    const [a, b] = deriveGraph([note("a"), note("b")], stored).nodes;
    expect([a.position, b.position]).toEqual([initialPosition("a", 2), initialPosition("b", 2)]);
  });

  it("gives each edge kind its look, and connection edges their note and text", () => {
    const [tag, entity, connection, link] = deriveGraph(
      [note("a", { tags: ["t"], entities: ["e"], connections: ["B  b"] }), note("b", { title: "B  b" })],
      {},
    ).edges;
    expect(tag).toMatchObject({ animated: true, style: { stroke: "var(--graph-edge-tag)", strokeWidth: 1.5 }, markerEnd: { color: "var(--graph-edge-tag)" } });
    expect(entity).toMatchObject({ animated: false, style: { stroke: "var(--graph-edge-entity)", strokeWidth: 1.5 }, markerEnd: { color: "var(--graph-edge-entity)" } });
    expect(connection).toMatchObject({ id: "e-note-a-conn-B_b", animated: true, style: { strokeWidth: 1 }, data: { noteId: "a", connLabel: "B  b" } });
    expect(link).toMatchObject({ id: "e-note-a-note-b", animated: true, style: { stroke: "var(--graph-edge-note)", strokeWidth: 2 } });
    expect([connection.markerEnd, link.markerEnd]).toEqual([undefined, undefined]);
  });

  it("carries a note's image only when it has one", () => {
    const [withImage, without] = deriveGraph([note("a", { image: "/p/a.png" }), note("b")], {}).nodes;
    expect(withImage.data).toEqual({ label: "A", nodeType: "note", image: "/p/a.png" });
    expect(without.data).toEqual({ label: "B", nodeType: "note" });
  });

  it("draws the placeholder at the origin as the library's default node", () => {
    expect(deriveGraph([], {}).nodes[0]).toMatchObject({ type: "default", position: { x: 0, y: 0 }, style: { opacity: 0.6 } });
  });
});

describe("noteLabel", () => {
  it.each([
    ["", "Untitled"],
    ["a".repeat(25), "a".repeat(25)],
    ["a".repeat(26), "a".repeat(25) + "..."],
    ["a".repeat(24) + "😀", "a".repeat(24) + "..."],
  ])("%j is labelled %j", (title, label) => {
    expect(noteLabel(title)).toBe(label);
  });
});

describe("graphCounts", () => {
  it("counts notes and distinct tag and entity texts, not connection labels", () => {
    const notes = [note("a", { tags: ["x", "y"], entities: ["e"], connections: ["c"] }), note("b", { tags: ["x", "X", "x y"], entities: ["e"] })];
    expect(graphCounts(notes)).toEqual({ notes: 2, tags: 4, entities: 1 });
    expect(graphCounts([])).toEqual({ notes: 0, tags: 0, entities: 0 });
  });
});

describe("keepShown", () => {
  it("reuses the objects of unchanged nodes and edges and takes the changed ones", () => {
    const notes = [note("a", { tags: ["t"], connections: ["c"] }), note("b")];
    const before = deriveGraph(notes, {});
    const moved = deriveGraph([...notes], { "note-b": { x: 1, y: 2 } });
    const kept = keepShown(before, moved);
    expect(kept.nodes.map((n, i) => n === before.nodes[i])).toEqual([true, true, true, false]);
    expect(kept.nodes[3].position).toEqual({ x: 1, y: 2 });
    expect(kept.edges).toBe(before.edges);
    const again = keepShown(before, deriveGraph([...notes], {}));
    expect(again.nodes).toBe(before.nodes);
    expect(again.edges).toBe(before.edges);
    // The same items in another order are a new list.
    const reordered = keepShown(before, deriveGraph([...notes].reverse(), {}));
    expect(reordered.nodes).not.toBe(before.nodes);
    expect(reordered.nodes.every((n) => before.nodes.includes(n))).toBe(true);

    const relabelled = keepShown(before, deriveGraph([note("a", { tags: ["t"], connections: ["c"] }), note("b", { title: "New" })], {}));
    expect(relabelled.nodes[3].data.label).toBe("New");
    expect(relabelled.nodes[3]).not.toBe(before.nodes[3]);
  });

  it("keeps the canvas's measured objects, and not those it holds selected or is dragging", () => {
    const notes = [note("a", { tags: ["t"] }), note("b")];
    const drawn = deriveGraph(notes, {});
    // As the canvas holds them: measured, one node selected, one being dragged, the edge selected.
    const onCanvas = {
      nodes: drawn.nodes.map((n, i) => ({ ...n, width: 150, height: 40, selected: i === 1, dragging: i === 2 })),
      edges: drawn.edges.map((e) => ({ ...e, selected: true })),
    };
    const kept = keepShown(onCanvas, deriveGraph([...notes], {}));
    expect(kept.nodes.map((n, i) => n === onCanvas.nodes[i])).toEqual([true, false, false]);
    expect(kept.nodes[0]).toMatchObject({ width: 150, height: 40 });
    expect(kept.nodes[1].selected).toBeUndefined();
    expect(kept.edges[0]).not.toBe(onCanvas.edges[0]);
    expect(kept.edges[0].selected).toBeUndefined();
    const unmarked = { ...onCanvas, nodes: onCanvas.nodes.map((n) => ({ ...n, selected: false, dragging: false })) };
    expect(keepShown(unmarked, deriveGraph([...notes], {})).nodes).toBe(unmarked.nodes);
  });
});
