// The dashboard's figures, derived from the notes at every render.
import type { Note } from "../stores/types";

const WEEK_MS = 604_800_000;
export const RECENT_COUNT = 5;

/** Connection labels over all notes, each counted as often as it occurs. */
export function countConnections(notes: readonly Note[]): number {
  return notes.reduce((sum, note) => sum + note.connections.length, 0);
}

/**
 * Notes created strictly after `now` minus seven days; a creation time that cannot be
 * read is not counted.
 */
export function countThisWeek(notes: readonly Note[], now: number): number {
  const since = now - WEEK_MS;
  return notes.filter((note) => new Date(note.created_at).getTime() > since).length;
}

/** The first notes of the store's list, newest first. */
export function recentNotes(notes: readonly Note[]): Note[] {
  return notes.slice(0, RECENT_COUNT);
}
