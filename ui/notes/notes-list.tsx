// The notes list view; it renders nothing until the list itself is built.
import type { Note } from "../stores/types";

export interface NotesListProps {
  onSelectNote: (note: Note) => void;
  onCreateNote: () => void;
}

export function NotesList(_props: NotesListProps) {
  return null;
}
