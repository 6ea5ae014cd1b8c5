import { describe, expect, it } from "vitest";
import { applyNodeChanges, type Node, type NodeChange } from "reactflow";
import { applyByItem, effectiveChanges } from "./canvas-state";

const items = [{ id: "a", selected: true }, { id: "b", selected: false }, { id: "c" }];
const select = (id: string, selected: boolean): NodeChange => ({ type: "select", id, selected });
const move: NodeChange = { type: "position", id: "b", position: { x: 1, y: 2 }, dragging: true };

describe("effectiveChanges", () => {
  it.each([
    { name: "unselecting everything keeps only the selected item's change", changes: ["a", "b", "c"].map((id) => select(id, false)), kept: [select("a", false)] },
    { name: "selecting keeps only the items not yet selected", changes: ["a", "b", "c"].map((id) => select(id, true)), kept: [select("b", true), select("c", true)] },
    { name: "changes other than selection all stay", changes: [move, select("c", false)], kept: [move] },
    { name: "no changes give none", changes: [], kept: [] },
  ])("$name", ({ changes, kept }) => {
    expect(effectiveChanges(changes, items)).toEqual(kept);
  });

  it("hands back the very list when it holds no selection change", () => {
    const changes = [move];
    expect(effectiveChanges(changes, items)).toBe(changes);
  });
});

describe("applyByItem", () => {
  const nodes: Node[] = ["a", "b", "c"].map((id, i) => ({ id, position: { x: i, y: i }, data: { label: id } }));
  const added: Node = { id: "d", position: { x: 9, y: 9 }, data: { label: "d" } };
  const size = (id: string): NodeChange => ({ type: "dimensions", id, dimensions: { width: 100, height: 40 } });

  it.each([
    { name: "measuring every node", changes: ["a", "b", "c"].map(size) },
    { name: "several changes of one node, in order", changes: [size("b"), move, select("b", true), { ...move, position: { x: 5, y: 6 } }] },
    { name: "removing a node", changes: [{ type: "remove", id: "a" }, size("c")] as NodeChange[] },
    { name: "a change of a node that is not there", changes: [size("x")] },
    { name: "adding a node", changes: [{ type: "add", item: added }, size("a")] as NodeChange[] },
    { name: "replacing every node", changes: [{ type: "reset", item: added }] as NodeChange[] },
  ])("gives what the library gives: $name", ({ changes }) => {
    expect(applyByItem(changes, nodes, applyNodeChanges)).toEqual(applyNodeChanges(changes, nodes));
  });

  it("keeps the object of every node without a change", () => {
    const next = applyByItem([size("b")], nodes, applyNodeChanges);
    expect(next[0]).toBe(nodes[0]);
    expect(next[2]).toBe(nodes[2]);
  });
});
