import { describe, expect, it } from "vitest";
import type { NodeChange } from "reactflow";
import { effectiveChanges } from "./canvas-state";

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
