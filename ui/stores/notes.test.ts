import { describe, expect, it } from "vitest";
import { INSERT_NOTE, buildNoteUpdate, rowToNote, type NoteRow } from "./notes";
import type { Note } from "./types";

const NOW = "2026-12-13T21:05:00.000Z";

describe("buildNoteUpdate", () => {
  const whole: Note = {
    id: "n1",
    title: "T",
    content: "C",
    tags: ["a", "b"],
    entities: [],
    connections: ["x"],
    summary: "S",
    source: "text",
    created_at: "2026-01-01T00:00:00.000Z",
    updated_at: "2026-01-01T00:00:00.000Z",
  };

  it.each<[string, Partial<Note>, string, unknown[]]>([
    [
      "a title and content change",
      { title: "New", content: "Body" },
      "UPDATE notes SET title = $1, content = $2, updated_at = $3 WHERE id = $4",
      ["New", "Body", NOW, "n1"],
    ],
    ["an empty change still stamps the time", {}, "UPDATE notes SET updated_at = $1 WHERE id = $2", [NOW, "n1"]],
    [
      "a key holding undefined counts as missing",
      { title: undefined, summary: "" },
      "UPDATE notes SET summary = $1, updated_at = $2 WHERE id = $3",
      ["", NOW, "n1"],
    ],
    [
      "lists travel as compact JSON, columns in fixed order",
      { source: "screenshot", image: "/p.png", tags: ["t 1", "t2"] },
      "UPDATE notes SET tags = $1, image = $2, source = $3, updated_at = $4 WHERE id = $5",
      ['["t 1","t2"]', "/p.png", "screenshot", NOW, "n1"],
    ],
    [
      "the whole note without an image leaves the image column alone",
      whole,
      "UPDATE notes SET title = $1, content = $2, tags = $3, entities = $4, connections = $5, summary = $6, source = $7, updated_at = $8 WHERE id = $9",
      ["T", "C", '["a","b"]', "[]", '["x"]', "S", "text", NOW, "n1"],
    ],
  ])("%s", (_name, change, query, values) => {
    expect(buildNoteUpdate("n1", change, NOW)).toEqual({ query, values });
  });
});

describe("rowToNote", () => {
  const row: NoteRow = {
    id: "n1",
    title: "T",
    content: "C",
    tags: '["a"]',
    entities: '["E"]',
    connections: '["K"]',
    summary: "S",
    source: "screenshot",
    image: "/i.png",
    created_at: "c",
    updated_at: "u",
  };

  it.each<[string, Partial<NoteRow>, Partial<Note>]>([
    ["a full row reads as stored", {}, { tags: ["a"], entities: ["E"], connections: ["K"], source: "screenshot", image: "/i.png" }],
    [
      "NULL columns read as empty lists, empty summary, text source, no image",
      { tags: null, entities: null, connections: null, summary: null, source: null, image: null },
      { tags: [], entities: [], connections: [], summary: "", source: "text", image: "" },
    ],
    ["empty list texts and an empty source", { tags: "", source: "" }, { tags: [], source: "text" }],
  ])("%s", (_name, patch, expected) => {
    expect(rowToNote({ ...row, ...patch })).toMatchObject(expected);
  });

  it.each<[string, Partial<NoteRow>, string[]]>([
    ["text that is not JSON", { tags: "not json" }, ["tags"]],
    ["JSON that is no list", { entities: '{"a":1}', connections: '"K"' }, ["entities", "connections"]],
    ["a list cut short", { connections: '["K"' }, ["connections"]],
  ])("%s reads as an empty list and is named as damaged", (_name, patch, columns) => {
    const damaged: string[] = [];
    const note = rowToNote({ ...row, ...patch }, damaged);
    expect(damaged).toEqual(columns);
    for (const column of columns) expect(note[column as "tags"]).toEqual([]);
    expect(note).toMatchObject({ id: "n1", title: "T", content: "C", summary: "S" });
  });

  it.each<[string, Partial<NoteRow>, Partial<Note>, string[]]>([
    ["an object in the tags", { tags: '[{"a":2}]' }, { tags: [] }, ["tags"]],
    ["a null among the entities", { entities: "[null]" }, { entities: [] }, ["entities"]],
    ["a number among the connections", { connections: "[7]" }, { connections: [] }, ["connections"]],
    [
      "texts beside other elements, in every list",
      { tags: '["a",7,"b"]', entities: '[["E"],"F"]', connections: '[true,"K",{}]' },
      { tags: ["a", "b"], entities: ["F"], connections: ["K"] },
      ["tags", "entities", "connections"],
    ],
    ["lists of texts only", {}, { tags: ["a"], entities: ["E"], connections: ["K"] }, []],
  ])("%s: the texts are kept, the rest dropped and the list named", (_name, patch, expected, columns) => {
    const damaged: string[] = [];
    expect(rowToNote({ ...row, ...patch }, damaged)).toMatchObject(expected);
    expect(damaged).toEqual(columns);
  });
});

it("inserts with the columns on one line and the values after a line feed and nine spaces", () => {
  expect(INSERT_NOTE.split("\n")).toEqual([
    "INSERT INTO notes (id, title, content, tags, entities, connections, summary, source, image, created_at, updated_at)",
    "         VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11)",
  ]);
});
