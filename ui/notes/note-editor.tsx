// The note editor dialog; it renders nothing until the editor itself is built.
import type { Note } from "../stores/types";

export interface NoteEditorProps {
  /** The note being edited, or null for a new note. */
  note: Note | null;
  open: boolean;
  onClose: () => void;
  onSave: (note: Note) => void | Promise<void>;
}

export function NoteEditor(_props: NoteEditorProps) {
  return null;
}
