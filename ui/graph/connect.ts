// What drawing a connection in connect mode writes: two notes name each other's titles;
// a note and any other node give the note that node's label as a connection.
import type { Note } from "../stores/types";
import { noteIdOf } from "./node-id";

export interface LinkEnd {
  id: string;
  label: string;
}

export interface ConnectionsWrite {
  noteId: string;
  connections: string[];
}

const withText = (list: string[], text: string) => (list.includes(text) ? list : [...list, text]);

/**
 * The notes' new `connections` for a connection from `source` to `target`. Two notes are
 * both written even when neither list changes; a note already holding the other end's
 * label is not written; two nodes that are not notes write nothing.
 */
export function linkWrites(source: LinkEnd, target: LinkEnd, notes: readonly Note[]): ConnectionsWrite[] {
  const find = (id: string | null) => (id === null ? undefined : notes.find((note) => note.id === id));
  const sourceId = noteIdOf(source.id);
  const targetId = noteIdOf(target.id);
  if (sourceId !== null && targetId !== null) {
    const from = find(sourceId);
    const to = find(targetId);
    if (!from || !to) return [];
    return [
      { noteId: from.id, connections: withText(from.connections, to.title) },
      { noteId: to.id, connections: withText(to.connections, from.title) },
    ];
  }
  const [noteId, label] = sourceId !== null ? [sourceId, target.label] : [targetId, source.label];
  const note = find(noteId);
  if (!note || note.connections.includes(label)) return [];
  return [{ noteId: note.id, connections: [...note.connections, label] }];
}
