// The note the editor hands to the frame on save.
import type { Note } from "../stores/types";
import { buildNote, deriveTitle } from "./new-notes";

export interface EditorFields {
  title: string;
  content: string;
  tags: string[];
  summary: string;
}

/**
 * The edited note (or a new one when `note` is null) with the editor's fields, stamped
 * `now`. It carries no `image`: the store's update writes only the fields given, so an
 * edited note keeps its image, and a new note is stored with none.
 */
export function editedNote(note: Note | null, fields: EditorFields, now: string): Note {
  return buildNote({
    id: note?.id,
    title: deriveTitle(fields.content, fields.title),
    content: fields.content,
    tags: fields.tags,
    entities: note?.entities,
    connections: note?.connections,
    summary: fields.summary,
    source: note?.source,
    created_at: note?.created_at ?? now,
    updated_at: now,
  });
}
