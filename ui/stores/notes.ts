// useNoteStore: the web UI's one copy of all notes and the only code that reads or
// writes the table `notes`. Writes go to the database first; the list changes only
// after the write succeeded. Failures are logged, never thrown: the data operations
// always resolve, and the two the frame confirms to the user (addNote, updateNote)
// resolve with whether the write was stored.
import { create } from "zustand";
import { cachedDatabase } from "./db";
import { changesOverReads, keepUnchanged } from "./reads";
import type { Note } from "./types";

export const SELECT_NOTES = "SELECT * FROM notes ORDER BY created_at DESC";
export const INSERT_NOTE =
  "INSERT INTO notes (id, title, content, tags, entities, connections, summary, source, image, created_at, updated_at)\n" +
  "         VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11)";
export const DELETE_NOTE = "DELETE FROM notes WHERE id = $1";

const LOAD_FAILED = "Failed to load notes:";
const DAMAGED_LISTS = "Note lists that are not JSON lists of texts, read without what is not text:";
const ADD_FAILED = "Failed to add note:";
const UPDATE_FAILED = "Failed to update note:";
const REMOVE_FAILED = "Failed to remove note:";

const WEEK_MS = 604_800_000;

/** A row of `notes` as the SQL service returns it. */
export interface NoteRow {
  id: string;
  title: string;
  content: string;
  tags: string | null;
  entities: string | null;
  connections: string | null;
  summary: string | null;
  source: string | null;
  image: string | null;
  created_at: string;
  updated_at: string;
}

/** The columns of `notes`, in the table's order: every field of a note and of a row. */
const NOTE_COLUMNS = [
  "id",
  "title",
  "content",
  "tags",
  "entities",
  "connections",
  "summary",
  "source",
  "image",
  "created_at",
  "updated_at",
] as const satisfies readonly (keyof Note & keyof NoteRow)[];

// A field added to the note or the row and not to the list above fails to compile here.
type Unlisted = Exclude<keyof Note | keyof NoteRow, (typeof NOTE_COLUMNS)[number]>;
const everyColumnListed: [Unlisted] extends [never] ? true : Unlisted = true;
void everyColumnListed;

/** The columns that hold lists, stored as JSON text. */
const LIST_COLUMNS = ["tags", "entities", "connections"] as const;
type ListColumn = (typeof LIST_COLUMNS)[number];
const LIST_COLUMN_SET: ReadonlySet<string> = new Set(LIST_COLUMNS);
const isListColumn = (column: string): column is ListColumn => LIST_COLUMN_SET.has(column);

const isText = (element: unknown): element is string => typeof element === "string";

/**
 * Maps one row to a note. A list column holding text that is not a JSON list (written
 * by something else, or damaged) reads as an empty list, one holding elements that are
 * not texts keeps only its texts; either way its name is added to `damaged`: one such
 * row must not hide every other note, nor crash a view that reads its lists as texts.
 */
export function rowToNote(row: NoteRow, damaged: string[] = []): Note {
  const list = (column: ListColumn): string[] => {
    const text = row[column];
    if (!text) return [];
    try {
      const value: unknown = JSON.parse(text);
      if (Array.isArray(value)) {
        if (value.every(isText)) return value;
        damaged.push(column);
        return value.filter(isText);
      }
    } catch {
      // reported below
    }
    damaged.push(column);
    return [];
  };
  return {
    id: row.id,
    title: row.title,
    content: row.content,
    tags: list("tags"),
    entities: list("entities"),
    connections: list("connections"),
    summary: row.summary ?? "",
    source: row.source || "text",
    image: row.image ?? "",
    created_at: row.created_at,
    updated_at: row.updated_at,
  };
}

const sameList = (a: readonly string[], b: readonly string[]) => a.length === b.length && a.every((t, i) => t === b[i]);

/** Whether two notes hold the same values in every field. */
export function sameNote(a: Note, b: Note): boolean {
  return NOTE_COLUMNS.every((column) =>
    isListColumn(column) ? sameList(a[column], b[column]) : a[column] === b[column],
  );
}

// The columns an update may write, in statement order.
const UPDATE_COLUMNS = ["title", "content", "tags", "entities", "connections", "summary", "image", "source"] as const;

/**
 * The UPDATE statement for `change` of note `id`: the change's defined columns in a
 * fixed order, then `updated_at` = `now`, then the identifier as the last parameter.
 */
export function buildNoteUpdate(id: string, change: Partial<Note>, now: string): { query: string; values: unknown[] } {
  const columns: string[] = [];
  const values: unknown[] = [];
  for (const column of UPDATE_COLUMNS) {
    const value = change[column];
    if (value === undefined) continue;
    columns.push(column);
    values.push(isListColumn(column) ? JSON.stringify(value) : value);
  }
  columns.push("updated_at");
  values.push(now);
  const assignments = columns.map((column, i) => `${column} = $${i + 1}`).join(", ");
  values.push(id);
  return { query: `UPDATE notes SET ${assignments} WHERE id = $${values.length}`, values };
}

const database = cachedDatabase();
const changes = changesOverReads<Note>();

interface NoteState {
  notes: Note[];
  loading: boolean;
  loaded: boolean;
  /**
   * The host's error text when the latest read failed, else null. The list then keeps
   * what it held, which is not the notebook: the views show this instead of the notes.
   */
  readError: string | null;
  selectedNote: Note | null;
  searchQuery: string;
  loadNotes: () => Promise<void>;
  /** Resolves true when the note was stored, false when the write failed (logged). */
  addNote: (note: Note) => Promise<boolean>;
  /** Resolves true when a row was changed, false when nothing was written (logged). */
  updateNote: (id: string, change: Partial<Note>) => Promise<boolean>;
  removeNote: (id: string) => Promise<void>;
  setSearchQuery: (query: string) => void;
  selectNote: (note: Note | null) => void;
  // Readers kept as functions in the state, as the store's interface offers them: each
  // counts the list as it is when called. A component selecting one would not re-render
  // on a change, so the views count over `notes` themselves (notes/counts.ts) instead.
  totalNotes: () => number;
  weeklyNotes: () => number;
  totalConnections: () => number;
  recentNotes: (n?: number) => Note[];
}

// Rows already reported as damaged: the re-read every 15 s does not log them again.
const reported = new Set<string>();

function readRow(row: NoteRow): Note {
  const damaged: string[] = [];
  const note = rowToNote(row, damaged);
  if (damaged.length > 0 && !reported.has(row.id)) {
    reported.add(row.id);
    console.error(DAMAGED_LISTS, `${row.id} (${damaged.join(", ")})`);
  }
  return note;
}

export const useNoteStore = create<NoteState>((set, get) => ({
  notes: [],
  loading: false,
  loaded: false,
  readError: null,
  selectedNote: null,
  searchQuery: "",

  loadNotes: async () => {
    set({ loading: true });
    try {
      const db = await database();
      const notes = await changes.read(async () => {
        const read = (await db.select<NoteRow>(SELECT_NOTES)).map(readRow);
        return keepUnchanged(get().notes, read, (note) => note.id, sameNote);
      });
      set({ notes, loaded: true, loading: false, readError: null });
    } catch (error) {
      console.error(LOAD_FAILED, error);
      set({ loading: false, loaded: true, readError: String(error) });
    }
  },

  addNote: async (note) => {
    try {
      const db = await database();
      await db.execute(INSERT_NOTE, [
        note.id,
        note.title,
        note.content,
        JSON.stringify(note.tags ?? []),
        JSON.stringify(note.entities ?? []),
        JSON.stringify(note.connections ?? []),
        note.summary ?? "",
        note.source || "text",
        note.image ?? "",
        note.created_at,
        note.updated_at,
      ]);
      // Laid over a read that has it already, it stays one note.
      set((s) => ({ notes: changes.apply(s.notes, (notes) => [note, ...notes.filter((n) => n.id !== note.id)]) }));
      return true;
    } catch (error) {
      console.error(ADD_FAILED, error);
      return false;
    }
  },

  updateNote: async (id, change) => {
    if (!id) return false;
    try {
      const db = await database();
      const { query, values } = buildNoteUpdate(id, change, new Date().toISOString());
      const { rowsAffected } = await db.execute(query, values);
      // No row matched: the note was deleted meanwhile, and nothing was stored.
      if (rowsAffected === 0) {
        console.error(UPDATE_FAILED, `no note with the identifier ${id}`);
        return false;
      }
      // The clock is read again on purpose: the copy in the list carries the moment its
      // change reached the list, a little after the stored time, until the next read
      // brings the stored one.
      const updatedAt = new Date().toISOString();
      set((s) => ({
        notes: changes.apply(s.notes, (notes) =>
          notes.map((n) => (n.id === id ? { ...n, ...change, updated_at: updatedAt } : n)),
        ),
      }));
      return true;
    } catch (error) {
      console.error(UPDATE_FAILED, error);
      return false;
    }
  },

  removeNote: async (id) => {
    try {
      const db = await database();
      await db.execute(DELETE_NOTE, [id]);
      set((s) => ({ notes: changes.apply(s.notes, (notes) => notes.filter((n) => n.id !== id)) }));
    } catch (error) {
      console.error(REMOVE_FAILED, error);
    }
  },

  setSearchQuery: (query) => set({ searchQuery: query }),
  selectNote: (note) => set({ selectedNote: note }),
  totalNotes: () => get().notes.length,
  weeklyNotes: () => {
    const now = Date.now();
    return get().notes.filter((n) => now - new Date(n.created_at).getTime() < WEEK_MS).length;
  },
  totalConnections: () => get().notes.reduce((sum, n) => sum + n.connections.length, 0),
  recentNotes: (n = 5) => get().notes.slice(0, n),
}));
