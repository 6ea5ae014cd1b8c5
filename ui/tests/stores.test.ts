// The data stores against the real database: each case starts its own development
// host (real SQL service, real SQLite file in a temporary folder) and fresh store
// modules, and the page's bridge object forwards to that host over loopback HTTP.
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { mkdirSync, rmSync } from "node:fs";
import { join } from "node:path";
import { refuseTrigger, skipWithoutDevhost, startDevhost, type Devhost } from "./devhost";
import type { Note } from "../stores/types";
import { aNote } from "./note-fixture";

type Stores = {
  notes: typeof import("../stores/notes").useNoteStore;
  focus: typeof import("../stores/focus").useFocusStore;
  todos: typeof import("../stores/todos").useTodoStore;
};

interface Ctx extends Stores {
  host: Devhost;
  /** Starts the host again on the same folders; the page's bridge follows it. */
  restart: () => Promise<Devhost>;
  errors: () => unknown[][];
}

interface StoreCase {
  name: string;
  prepare?: (dataDir: string) => void;
  setup?: (host: Devhost) => Promise<void>;
  run: (ctx: Ctx) => Promise<void>;
}

const skip = skipWithoutDevhost("store tests against the real database");

let host: Devhost | null = null;

beforeEach(() => {
  vi.resetModules();
  vi.spyOn(console, "error").mockImplementation(() => {});
});

afterEach(async () => {
  vi.useRealTimers();
  vi.restoreAllMocks();
  delete window.__qvBridge;
  await host?.stop();
  host = null;
});

async function runCase({ prepare, setup, run }: StoreCase): Promise<void> {
  host = await startDevhost({ prepare });
  await setup?.(host);
  window.__qvBridge = { invoke: (cmd, args) => host!.call(cmd, args) };
  const restart = async () => (host = await host!.restart());
  const [notes, focus, todos] = await Promise.all([
    import("../stores/notes"),
    import("../stores/focus"),
    import("../stores/todos"),
  ]);
  const errors = () => vi.mocked(console.error).mock.calls;
  await run({ host, restart, errors, notes: notes.useNoteStore, focus: focus.useFocusStore, todos: todos.useTodoStore });
}

const logged = (errors: () => unknown[][]) => errors().map((call) => call[0]);

const localTime = (y: number, m: number, d: number, h: number, min: number) => new Date(y, m - 1, d, h, min);

function note(id: string, patch: Partial<Note> = {}): Note {
  return aNote({ id, title: `title ${id}`, content: `content ${id}`, tags: ["t"], ...patch });
}

/**
 * Holds back the answer to the page's next read of `table` once the host has given it:
 * resolves when that answer is in, with the function that hands it on.
 */
function holdNextRead(table: string): Promise<() => void> {
  const real = window.__qvBridge!;
  let release = () => {};
  const released = new Promise<void>((done) => (release = done));
  return new Promise((answered) => {
    let held = false;
    window.__qvBridge = {
      invoke: async (cmd, args) => {
        const answer = real.invoke(cmd, args);
        const query = String((args as { query?: unknown }).query ?? "");
        if (held || cmd !== "plugin:sql|select" || !query.includes(`FROM ${table}`)) return answer;
        held = true;
        const value = await answer;
        answered(release);
        await released;
        return value;
      },
    };
  });
}

const focusAndTaskCases: StoreCase[] = [
  {
    name: "tasks added, ticked and removed while a read is under way stay so when its older answer lands",
    setup: async (host) => {
      const insert = "INSERT INTO todos (id, text, done, created_at) VALUES ($1, $2, 0, $3)";
      await host.exec(insert, ["t1", "tick me", "2026-01-02T00:00:00.000Z"]);
      await host.exec(insert, ["t2", "remove me", "2026-01-01T00:00:00.000Z"]);
    },
    run: async ({ todos, host }) => {
      await todos.getState().loadTodos();
      const held = holdNextRead("todos");
      const read = todos.getState().loadTodos();
      const release = await held;
      await todos.getState().toggleTodo("t1");
      await todos.getState().removeTodo("t2");
      await todos.getState().addTodo("new one");
      release();
      await read;
      const shown = todos.getState().todos.map((t) => [t.text, t.done]);
      expect(shown).toEqual([
        ["new one", false],
        ["tick me", true],
      ]);
      await todos.getState().loadTodos();
      expect(todos.getState().todos.map((t) => [t.text, t.done])).toEqual(shown);
      expect(await host.sql("SELECT count(*) AS n FROM todos")).toEqual([{ n: 2 }]);
    },
  },

  {
    name: "an empty table counts session 1 and none today",
    run: async ({ focus, errors }) => {
      await focus.getState().loadSessions();
      expect(focus.getState()).toMatchObject({ currentSession: 1, totalToday: 0, sessions: [] });
      expect(errors()).toEqual([]);
    },
  },
  {
    name: "a session of its real length started before local midnight counts today at once and for the day before when read",
    run: async ({ focus, host }) => {
      vi.useFakeTimers({ toFake: ["Date"] });
      vi.setSystemTime(localTime(2026, 12, 14, 0, 10));
      await focus.getState().completeSession(3000);
      expect(focus.getState()).toMatchObject({ currentSession: 2, totalToday: 1 });
      const [row] = await host.sql<Record<string, unknown>>("SELECT * FROM sessions");
      expect(row).toMatchObject({ type: "pomodoro", duration: 3000, completed: 1 });
      expect(new Date(row.started_at as string)).toEqual(localTime(2026, 12, 13, 23, 20));
      expect(new Date(row.ended_at as string)).toEqual(localTime(2026, 12, 14, 0, 10));

      await focus.getState().loadSessions();
      expect(focus.getState()).toMatchObject({ currentSession: 2, totalToday: 0 });
    },
  },
  {
    name: "a row with completed 0 is neither listed nor counted",
    setup: async (host) => {
      const now = new Date().toISOString();
      const insert = "INSERT INTO sessions (id, type, duration, completed, started_at, ended_at) VALUES ($1, $2, $3, $4, $5, $6)";
      await host.exec(insert, ["done", "pomodoro", 1500, 1, now, now]);
      await host.exec(insert, ["open", "pomodoro", 1500, 0, now, null]);
    },
    run: async ({ focus }) => {
      await focus.getState().loadSessions();
      expect(focus.getState()).toMatchObject({ currentSession: 2, totalToday: 1 });
      expect(focus.getState().sessions.map((s) => s.id)).toEqual(["done"]);
      expect(focus.getState().sessions[0].completed).toBe(1);
    },
  },
  {
    name: "a failed insert still counts in memory until the next read",
    setup: (host) => host.exec(refuseTrigger("sessions", "INSERT")),
    run: async ({ focus, errors }) => {
      await focus.getState().completeSession(1500);
      expect(logged(errors)).toEqual(["Failed to save session:"]);
      expect(focus.getState()).toMatchObject({ currentSession: 2, totalToday: 1 });
      expect(focus.getState().sessions).toHaveLength(1);
      await focus.getState().loadSessions();
      expect(focus.getState()).toMatchObject({ currentSession: 1, totalToday: 0, sessions: [] });
    },
  },
  {
    name: "toggling an unknown identifier writes nothing",
    setup: async (host) => {
      await host.exec("INSERT INTO todos (id, text, created_at) VALUES ($1, $2, $3)", ["t1", "known", "2026-01-01T00:00:00.000Z"]);
      // Any write would fail and be logged.
      await host.exec(refuseTrigger("todos", "UPDATE"));
    },
    run: async ({ todos, errors }) => {
      await todos.getState().loadTodos();
      await todos.getState().toggleTodo("unknown");
      expect(errors()).toEqual([]);
      await todos.getState().toggleTodo("t1");
      expect(logged(errors)).toEqual(["Failed to toggle todo:"]);
      expect(todos.getState().todos).toEqual([{ id: "t1", text: "known", done: false, created_at: "2026-01-01T00:00:00.000Z" }]);
    },
  },
  {
    name: "two toggles of one task started together run in turn and leave it open",
    setup: (host) =>
      host.exec("INSERT INTO todos (id, text, done, created_at) VALUES ($1, $2, 0, $3)", ["t1", "twice", "2026-01-01T00:00:00.000Z"]),
    run: async ({ todos, host }) => {
      await todos.getState().loadTodos();
      const first = todos.getState().toggleTodo("t1");
      const second = todos.getState().toggleTodo("t1");
      await first;
      expect(todos.getState().todos[0].done).toBe(true);
      await second;
      expect(todos.getState().todos[0].done).toBe(false);
      expect(await host.sql("SELECT done FROM todos")).toEqual([{ done: 0 }]);
    },
  },
  {
    name: "a task without a note identifier has none in memory, stored or read back",
    run: async ({ todos, host }) => {
      await todos.getState().addTodo("call back");
      const [added] = todos.getState().todos;
      expect(added).toEqual({ id: expect.any(String), text: "call back", done: false, created_at: expect.any(String) });
      expect(await host.sql("SELECT note_id, done FROM todos")).toEqual([{ note_id: "", done: 0 }]);
      await todos.getState().loadTodos();
      expect(todos.getState().todos).toEqual([added]);
      await todos.getState().toggleTodo(added.id);
      expect(todos.getState().todos[0].done).toBe(true);
      expect(await host.sql("SELECT done FROM todos")).toEqual([{ done: 1 }]);
    },
  },
  {
    name: "a failed first open is not kept: notes and tasks open again once the cause is gone, without a reload",
    // A folder where the database file belongs makes the open fail. Once it is gone, a
    // new run of the host (which migrates again) can open the database.
    prepare: (dataDir) => mkdirSync(join(dataDir, "quorvanel.db")),
    run: async ({ notes, todos, focus, host, restart, errors }) => {
      await notes.getState().loadNotes();
      await todos.getState().loadTodos();
      await focus.getState().loadSessions();
      expect(logged(errors)).toEqual(["Failed to load notes:", "Failed to load todos:", "Failed to load sessions:"]);
      const readError = notes.getState().readError;
      expect(notes.getState().loaded).toBe(true);
      expect(readError).toBe(String(errors()[0][1]));
      expect(readError).not.toBe("");
      expect(todos.getState().loaded).toBe(false);

      rmSync(join(host.dataDir, "quorvanel.db"), { recursive: true });
      const again = await restart();
      vi.mocked(console.error).mockClear();
      expect(await notes.getState().addNote(note("n1"))).toBe(true);
      expect(await todos.getState().addTodo("later")).toBe(true);
      await focus.getState().completeSession(1500);
      expect(errors()).toEqual([]);
      await notes.getState().loadNotes();
      await todos.getState().loadTodos();
      expect(notes.getState()).toMatchObject({ readError: null, notes: [expect.objectContaining({ id: "n1" })] });
      expect(todos.getState().todos.map((t) => t.text)).toEqual(["later"]);
      expect(await again.sql("SELECT type FROM sessions")).toEqual([{ type: "pomodoro" }]);
    },
  },
];

const noteCases: StoreCase[] = [
  {
    name: "notes added, updated and removed while a read is under way stay so when its older answer lands",
    setup: async (host) => {
      const insert = "INSERT INTO notes (id, title, content, created_at, updated_at) VALUES ($1, $2, $3, $4, $4)";
      await host.exec(insert, ["n1", "remove me", "body", "2026-01-02T00:00:00.000Z"]);
      await host.exec(insert, ["n2", "old title", "body", "2026-01-01T00:00:00.000Z"]);
    },
    run: async ({ notes }) => {
      await notes.getState().loadNotes();
      const held = holdNextRead("notes");
      const read = notes.getState().loadNotes();
      const release = await held;
      await notes.getState().removeNote("n1");
      expect(await notes.getState().updateNote("n2", { title: "new title" })).toBe(true);
      expect(await notes.getState().addNote(note("n3", { created_at: "2026-01-03T00:00:00.000Z" }))).toBe(true);
      release();
      await read;
      const shown = notes.getState().notes.map((n) => [n.id, n.title]);
      expect(shown).toEqual([
        ["n3", "title n3"],
        ["n2", "new title"],
      ]);
      await notes.getState().loadNotes();
      expect(notes.getState().notes.map((n) => [n.id, n.title])).toEqual(shown);
    },
  },
  {
    name: "a derived title whose 60th unit falls inside an emoji is stored as the text before it",
    run: async ({ notes, host }) => {
      const { capturedNote } = await import("../notes/new-notes");
      const captured = capturedNote("x".repeat(59) + "😀 and more", null, null, null, new Date().toISOString());
      expect(await notes.getState().addNote(captured)).toBe(true);
      expect(notes.getState().notes).toEqual([captured]);
      expect(await host.sql("SELECT title FROM notes")).toEqual([{ title: "x".repeat(59) + "..." }]);
    },
  },
  {
    name: "a refused insert resolves false and leaves the list alone",
    setup: (host) => host.exec(refuseTrigger("notes", "INSERT")),
    run: async ({ notes, errors }) => {
      expect(await notes.getState().addNote(note("n1"))).toBe(false);
      expect(logged(errors)).toEqual(["Failed to add note:"]);
      expect(notes.getState().notes).toEqual([]);
    },
  },
  {
    name: "an update writes the given fields, keeps the image, and reports success",
    setup: async (host) => {
      await host.exec(
        "INSERT INTO notes (id, title, content, image, created_at, updated_at) VALUES ($1, $2, $3, $4, $5, $6)",
        ["n1", "old", "old body", "/pic.png", "2026-01-01T00:00:00.000Z", "2026-01-01T00:00:00.000Z"],
      );
    },
    run: async ({ notes, host }) => {
      await notes.getState().loadNotes();
      const { image: _image, ...withoutImage } = notes.getState().notes[0];
      expect(await notes.getState().updateNote("n1", { ...withoutImage, title: "new", tags: ["a"] })).toBe(true);
      const [row] = await host.sql<Record<string, unknown>>("SELECT title, tags, image, updated_at FROM notes");
      expect(row).toMatchObject({ title: "new", tags: '["a"]', image: "/pic.png" });
      expect(row.updated_at).not.toBe("2026-01-01T00:00:00.000Z");
      expect(notes.getState().notes[0]).toMatchObject({ title: "new", tags: ["a"], image: "/pic.png" });
    },
  },
  {
    name: "a refused update resolves false; an empty identifier does nothing",
    setup: async (host) => {
      await host.exec(
        "INSERT INTO notes (id, title, content, created_at, updated_at) VALUES ($1, $2, $3, $4, $5)",
        ["n1", "old", "body", "2026-01-01T00:00:00.000Z", "2026-01-01T00:00:00.000Z"],
      );
      await host.exec(refuseTrigger("notes", "UPDATE"));
    },
    run: async ({ notes, errors }) => {
      await notes.getState().loadNotes();
      expect(await notes.getState().updateNote("", { title: "x" })).toBe(false);
      expect(errors()).toEqual([]);
      expect(await notes.getState().updateNote("n1", { title: "new" })).toBe(false);
      expect(logged(errors)).toEqual(["Failed to update note:"]);
      expect(notes.getState().notes[0].title).toBe("old");
    },
  },
  {
    name: "an update of a note deleted meanwhile resolves false and changes nothing",
    setup: async (host) => {
      await host.exec(
        "INSERT INTO notes (id, title, content, created_at, updated_at) VALUES ($1, $2, $3, $4, $5)",
        ["n1", "old", "body", "2026-01-01T00:00:00.000Z", "2026-01-01T00:00:00.000Z"],
      );
    },
    run: async ({ notes, host, errors }) => {
      await notes.getState().loadNotes();
      await host.exec("DELETE FROM notes WHERE id = 'n1'");
      expect(await notes.getState().updateNote("n1", { title: "new" })).toBe(false);
      expect(logged(errors)).toEqual(["Failed to update note:"]);
      expect(notes.getState().notes[0].title).toBe("old");
      expect(await host.sql("SELECT * FROM notes")).toEqual([]);
    },
  },
  {
    name: "a re-read gives a new list that keeps the object of every unchanged note and reads a changed one afresh",
    setup: async (host) => {
      const insert = "INSERT INTO notes (id, title, content, tags, created_at, updated_at) VALUES ($1, $2, $3, $4, $5, $5)";
      for (const day of [1, 2, 3]) await host.exec(insert, [`n${day}`, `t${day}`, "c", '["a"]', `2026-01-0${day}T00:00:00.000Z`]);
    },
    run: async ({ notes, host }) => {
      await notes.getState().loadNotes();
      const first = notes.getState().notes;
      await notes.getState().loadNotes();
      const second = notes.getState().notes;
      expect(second).not.toBe(first);
      second.forEach((note, i) => expect(note).toBe(first[i]));

      await host.exec("UPDATE notes SET tags = '[\"a\",\"b\"]' WHERE id = 'n2'");
      await notes.getState().loadNotes();
      const [n3, n2, n1] = notes.getState().notes;
      expect([n3, n1]).toEqual([first[0], first[2]]);
      expect(n3).toBe(first[0]);
      expect(n1).toBe(first[2]);
      expect(n2).not.toBe(first[1]);
      expect(n2.tags).toEqual(["a", "b"]);
    },
  },
  {
    name: "rows whose lists are not JSON lists of texts read with their texts only, each logged once, hiding no other note",
    setup: async (host) => {
      const insert =
        "INSERT INTO notes (id, title, content, tags, entities, connections, created_at, updated_at) VALUES ($1, $2, $3, $4, $5, $6, $7, $8)";
      const at = (day: number) => `2026-01-0${day}T00:00:00.000Z`;
      await host.exec(insert, ["good", "g", "g", '["t"]', "[]", "[]", at(3), at(3)]);
      await host.exec(insert, ["bad", "b", "b", "not json", '{"a":1}', '["K"]', at(2), at(2)]);
      await host.exec(insert, ["cut", "c", "c", "[]", "[]", '["K"', at(1), at(1)]);
      await host.exec(insert, ["odd", "o", "o", '["x",{"a":2}]', "[null]", "[7]", at(0), at(0)]);
    },
    run: async ({ notes, errors }) => {
      await notes.getState().loadNotes();
      await notes.getState().loadNotes();
      expect(errors()).toEqual([
        ["Note lists that are not JSON lists of texts, read without what is not text:", "bad (tags, entities)"],
        ["Note lists that are not JSON lists of texts, read without what is not text:", "cut (connections)"],
        ["Note lists that are not JSON lists of texts, read without what is not text:", "odd (tags, entities, connections)"],
      ]);
      expect(notes.getState()).toMatchObject({ loaded: true, loading: false, readError: null });
      expect(notes.getState().notes.map((n) => [n.id, n.tags, n.entities, n.connections])).toEqual([
        ["good", ["t"], [], []],
        ["bad", [], [], ["K"]],
        ["cut", [], [], []],
        ["odd", ["x"], [], []],
      ]);
    },
  },
];

describe.skipIf(skip)("focus and task stores on the real database", () => {
  it.each(focusAndTaskCases)("$name", runCase, 20_000);
});

describe.skipIf(skip)("notes store on the real database", () => {
  it.each(noteCases)("$name", runCase, 20_000);
});
