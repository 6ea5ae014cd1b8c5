import { describe, expect, it } from "vitest";
import { countConnections, countThisWeek, recentNotes } from "./counts";
import { aNote } from "../tests/note-fixture";

const NOW = Date.parse("2026-12-13T12:00:00.000Z");
const WEEK = 604_800_000;
const at = (ms: number) => new Date(ms).toISOString();

describe("countThisWeek", () => {
  it.each<[string, string, number]>([
    ["a note of a minute ago", at(NOW - 60_000), 1],
    ["a note one millisecond inside the week", at(NOW - WEEK + 1), 1],
    ["a note exactly seven days old", at(NOW - WEEK), 0],
    ["a note older than the week", at(NOW - WEEK - 1), 0],
    ["a time that cannot be read", "not a time", 0],
    ["an empty time", "", 0],
  ])("%s", (_name, created_at, expected) => {
    expect(countThisWeek([aNote({ created_at })], NOW)).toBe(expected);
  });

  it("counts every note of the week", () => {
    const notes = [at(NOW), at(NOW - 1000), at(NOW - WEEK)].map((created_at) => aNote({ created_at }));
    expect(countThisWeek(notes, NOW)).toBe(2);
  });
});

describe("countConnections", () => {
  it.each<[string, string[][], number]>([
    ["no notes", [], 0],
    ["notes without connections", [[], []], 0],
    ["the same label in two notes counts twice", [["AI"], ["AI"]], 2],
    ["a label repeated inside one note counts each time", [["AI", "AI", "ML"]], 3],
  ])("%s", (_name, lists, expected) => {
    expect(countConnections(lists.map((connections) => aNote({ connections })))).toBe(expected);
  });
});

describe("recentNotes", () => {
  it("keeps the first five in store order", () => {
    const notes = ["a", "b", "c", "d", "e", "f"].map((id) => aNote({ id }));
    expect(recentNotes(notes).map((n) => n.id)).toEqual(["a", "b", "c", "d", "e"]);
  });
});
