import { expect, it } from "vitest";
import type { Note } from "../stores/types";
import { editedNote } from "./edited-note";

const NOW = "2026-12-15T10:00:00.000Z";
const fields = { title: "", content: "x".repeat(61), tags: ["t"], summary: "S" };

it("a new note is a text note with no entities, connections or image, stamped now", () => {
  const note = editedNote(null, fields, NOW);
  expect(note).toEqual({
    id: note.id,
    title: "x".repeat(60) + "...",
    content: fields.content,
    tags: ["t"],
    entities: [],
    connections: [],
    summary: "S",
    source: "text",
    created_at: NOW,
    updated_at: NOW,
  });
  expect(note.id).not.toBe("");
});

it("an edited note keeps its identity, origin and links, and says nothing of its image", () => {
  const stored: Note = {
    id: "n1",
    title: "old",
    content: "old",
    tags: [],
    entities: ["E"],
    connections: ["C"],
    summary: "",
    source: "screenshot",
    image: "/p/cat.png",
    created_at: "2026-01-01T00:00:00.000Z",
    updated_at: "2026-01-02T00:00:00.000Z",
  };
  const note = editedNote(stored, { ...fields, title: "Mine" }, NOW);
  expect(note).toMatchObject({ id: "n1", title: "Mine", entities: ["E"], connections: ["C"], source: "screenshot" });
  expect(note.created_at).toBe("2026-01-01T00:00:00.000Z");
  expect(note.updated_at).toBe(NOW);
  expect("image" in note).toBe(false);
});
