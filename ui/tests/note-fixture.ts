// A note for unit tests, with the fields a case cares about laid over plain defaults.
import type { Note } from "../stores/types";

export function aNote(patch: Partial<Note> = {}): Note {
  const at = "2026-12-13T21:05:00.000Z";
  return {
    id: "n",
    title: "",
    content: "",
    tags: [],
    entities: [],
    connections: [],
    summary: "",
    source: "text",
    created_at: at,
    updated_at: at,
    ...patch,
  };
}
