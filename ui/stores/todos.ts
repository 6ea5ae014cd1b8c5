// useTodoStore: the task list and the only code that reads or writes the table
// `todos`. One cached database handle; every write first to the database, then to the
// list; failures logged, never thrown: the add, whose line the list keeps until it is
// stored, resolves with whether it was.
import { create } from "zustand";
import { cachedDatabase } from "./db";
import { changesOverReads } from "./reads";
import type { Todo } from "./types";

export const SELECT_TODOS = "SELECT * FROM todos ORDER BY created_at DESC";
export const INSERT_TODO = "INSERT INTO todos (id, text, done, note_id, created_at) VALUES ($1, $2, $3, $4, $5)";
export const TOGGLE_TODO = "UPDATE todos SET done = $1 WHERE id = $2";
export const DELETE_TODO = "DELETE FROM todos WHERE id = $1";

const LOAD_FAILED = "Failed to load todos:";
const ADD_FAILED = "Failed to add todo:";
const TOGGLE_FAILED = "Failed to toggle todo:";
const REMOVE_FAILED = "Failed to remove todo:";

/** A row of `todos` as the SQL service returns it. */
export interface TodoRow {
  id: string;
  text: string;
  done: number | null;
  note_id: string | null;
  created_at: string;
}

/** Maps one row to a task: `done` from 1/0/NULL, an empty `note_id` left out. */
export function rowToTodo(row: TodoRow): Todo {
  const todo: Todo = { id: row.id, text: row.text, done: Boolean(row.done), created_at: row.created_at };
  if (row.note_id) todo.note_id = row.note_id;
  return todo;
}

const database = cachedDatabase();
const changes = changesOverReads<Todo>();

// Toggles of one task run one after another, so a second toggle flips what the first
// wrote instead of writing the same value again. Each task's last queued toggle, by its
// identifier; beside the store, since no view shows it and queueing must re-render nothing.
const queuedToggles = new Map<string, Promise<void>>();

function inTurn(id: string, work: () => Promise<void>): Promise<void> {
  const next = (queuedToggles.get(id) ?? Promise.resolve()).then(work);
  queuedToggles.set(id, next);
  void next.then(() => {
    if (queuedToggles.get(id) === next) queuedToggles.delete(id);
  });
  return next;
}

interface TodoState {
  todos: Todo[];
  loaded: boolean;
  loadTodos: () => Promise<void>;
  /** Resolves true when the task was stored, false when the write failed (logged). */
  addTodo: (text: string, noteId?: string) => Promise<boolean>;
  toggleTodo: (id: string) => Promise<void>;
  removeTodo: (id: string) => Promise<void>;
}

export const useTodoStore = create<TodoState>((set, get) => ({
  todos: [],
  loaded: false,

  loadTodos: async () => {
    try {
      const db = await database();
      const todos = await changes.read(async () => (await db.select<TodoRow>(SELECT_TODOS)).map(rowToTodo));
      set({ todos, loaded: true });
    } catch (error) {
      console.error(LOAD_FAILED, error);
    }
  },

  addTodo: async (text, noteId) => {
    try {
      const db = await database();
      // Tasks take their identifier from the crypto service only; without it the add fails.
      const todo: Todo = { id: crypto.randomUUID(), text, done: false, created_at: new Date().toISOString() };
      if (noteId !== undefined) todo.note_id = noteId;
      await db.execute(INSERT_TODO, [todo.id, todo.text, 0, noteId ?? "", todo.created_at]);
      set((s) => ({ todos: changes.apply(s.todos, (todos) => [todo, ...todos.filter((t) => t.id !== todo.id)]) }));
      return true;
    } catch (error) {
      console.error(ADD_FAILED, error);
      return false;
    }
  },

  toggleTodo: (id) =>
    inTurn(id, async () => {
      try {
        const db = await database();
        const todo = get().todos.find((t) => t.id === id);
        if (!todo) return;
        const done = !todo.done;
        await db.execute(TOGGLE_TODO, [done ? 1 : 0, id]);
        set((s) => ({ todos: changes.apply(s.todos, (todos) => todos.map((t) => (t.id === id ? { ...t, done } : t))) }));
      } catch (error) {
        console.error(TOGGLE_FAILED, error);
      }
    }),

  removeTodo: async (id) => {
    try {
      const db = await database();
      await db.execute(DELETE_TODO, [id]);
      set((s) => ({ todos: changes.apply(s.todos, (todos) => todos.filter((t) => t.id !== id)) }));
    } catch (error) {
      console.error(REMOVE_FAILED, error);
    }
  },
}));
