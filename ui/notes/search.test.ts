import { describe, expect, it } from "vitest";
import { aNote } from "../tests/note-fixture";
import type { Note } from "../stores/types";
import { dropdownMatches, listMatches, matchesList, matchesSearchBar, shownTitle } from "./search";

const note = aNote({
  title: "Weekly Review",
  content: "Plans for the garden",
  tags: ["ml", "reading"],
  entities: ["Ada Lovelace"],
});

describe("the two matching rules", () => {
  it.each<[string, string, boolean, boolean]>([
    ["capitals against a lower-case tag", "ML", true, true],
    ["part of the title in another case", "weekly", true, true],
    ["part of the content in capitals", "GARDEN", true, true],
    ["an entity only", "lovelace", true, false],
    ["one space, held by title and content", " ", true, true],
    ["a trailing space that no text holds", "review ", false, false],
    ["the empty query", "", true, false],
    ["a text no field holds", "nothing", false, false],
  ])("%s (%j)", (_name, query, inList, inBar) => {
    expect(matchesList(note, query)).toBe(inList);
    expect(matchesSearchBar(note, query)).toBe(inBar);
  });

  it("does not trim the query: one space needs a space in a title, content or tag", () => {
    const bare = aNote({ title: "one", content: "word", tags: ["x"], entities: ["two words"] });
    expect(matchesSearchBar(bare, " ")).toBe(false);
    expect(matchesList(bare, " ")).toBe(true);
  });

  it("sees a note's texts as they are after the store replaced the note", () => {
    const before = aNote({ title: "old" });
    expect(matchesList(before, "new")).toBe(false);
    expect(matchesList({ ...before, title: "new" }, "new")).toBe(true);
  });
});

describe("texts that look the same", () => {
  const composed = "caf\u00e9";
  const decomposed = "cafe\u0301";

  it.each<[string, Partial<Note>, string]>([
    ["a composed query finds a decomposed title", { title: `${decomposed} list` }, composed],
    ["a decomposed query finds composed content", { content: `at the ${composed}` }, decomposed],
    ["a decomposed query in capitals finds a composed tag", { tags: [composed] }, "CAFE\u0301"],
    ["a composed query finds a decomposed entity in the list", { entities: [`${decomposed} Central`] }, composed],
  ])("%s", (_name, fields, query) => {
    const note = aNote({ title: "t", content: "c", ...fields });
    expect(matchesList(note, query)).toBe(true);
    expect(matchesSearchBar(note, query)).toBe(!fields.entities);
  });
});

describe("the matches shown", () => {
  const nine = Array.from({ length: 9 }, (_, i) => aNote({ id: `m${i}`, title: `match ${i}` }));
  const notes = [aNote({ id: "other", title: "other" }), ...nine];

  it("lists all matches and drops at most eight, in store order", () => {
    expect(listMatches(notes, "match").map((n) => n.id)).toEqual(nine.map((n) => n.id));
    expect(dropdownMatches(notes, "match").map((n) => n.id)).toEqual(nine.slice(0, 8).map((n) => n.id));
  });

  it("lists every note and drops none for an empty query", () => {
    expect(listMatches(notes, "")).toEqual(notes);
    expect(dropdownMatches(notes, "")).toEqual([]);
  });
});

it.each([
  ["", "Untitled"],
  ["Plans", "Plans"],
])("the title %j shows as %j", (title, shown) => {
  expect(shownTitle(aNote({ title }))).toBe(shown);
});
