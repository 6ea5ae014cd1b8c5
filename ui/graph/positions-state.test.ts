import { describe, expect, it } from "vitest";
import { afterDrag, afterLoad, INITIAL_POSITIONS } from "./positions-state";

const stored = { "note-a": { x: 1, y: 1 }, "tag-t": { x: 2, y: 2 } };

describe("positions across the first load", () => {
  it("stores the whole map after a drag once it has loaded", () => {
    const loaded = afterLoad(INITIAL_POSITIONS, stored);
    expect(loaded).toEqual({ state: { positions: stored, loaded: true }, save: undefined });
    const dragged = afterDrag(loaded.state, "note-b", { x: 3.5, y: -4 });
    expect(dragged.save).toEqual({ ...stored, "note-b": { x: 3.5, y: -4 } });
    expect(dragged.state.positions).toBe(dragged.save);
  });

  it("keeps a drag made before the load and merges it into the stored map", () => {
    const early = afterDrag(INITIAL_POSITIONS, "note-a", { x: 9, y: 9 });
    expect(early.save).toBeUndefined();
    const loaded = afterLoad(early.state, stored);
    const merged = { "note-a": { x: 9, y: 9 }, "tag-t": { x: 2, y: 2 } };
    expect(loaded).toEqual({ state: { positions: merged, loaded: true }, save: merged });
  });
});
