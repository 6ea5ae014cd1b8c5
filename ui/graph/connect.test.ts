import { describe, expect, it } from "vitest";
import type { Note } from "../stores/types";
import { linkWrites, type LinkEnd } from "./connect";

const note = (id: string, title: string, connections: string[] = []) => ({ id, title, connections }) as Note;
const notes = [note("a", "Alpha", ["Beta"]), note("b", "Beta"), note("c", "Gamma", ["deep work"])];
const end = (id: string, label: string): LinkEnd => ({ id, label });

describe("linkWrites", () => {
  it.each([
    {
      name: "two notes name each other's full titles",
      source: end("note-b", "Beta"),
      target: end("note-c", "Gamma"),
      writes: [
        { noteId: "b", connections: ["Gamma"] },
        { noteId: "c", connections: ["deep work", "Beta"] },
      ],
    },
    {
      name: "two notes already linked are both written again unchanged",
      source: end("note-a", "Alpha"),
      target: end("note-b", "Beta"),
      writes: [
        { noteId: "a", connections: ["Beta"] },
        { noteId: "b", connections: ["Alpha"] },
      ],
    },
    {
      name: "a note and a tag: the tag's text becomes a connection",
      source: end("note-b", "Beta"),
      target: end("tag-deep_work", "deep work"),
      writes: [{ noteId: "b", connections: ["deep work"] }],
    },
    {
      name: "an entity towards a note: the same the other way round",
      source: end("entity-New_York", "New York"),
      target: end("note-a", "Alpha"),
      writes: [{ noteId: "a", connections: ["Beta", "New York"] }],
    },
    {
      name: "a note that already holds the label is not written",
      source: end("note-c", "Gamma"),
      target: end("conn-deep_work", "deep work"),
      writes: [],
    },
    { name: "two tags write nothing", source: end("tag-x", "x"), target: end("tag-y", "y"), writes: [] },
    { name: "a note no longer in the list writes nothing", source: end("note-gone", "Gone"), target: end("note-a", "Alpha"), writes: [] },
    { name: "a note and a missing note write nothing", source: end("note-a", "Alpha"), target: end("note-gone", "Gone"), writes: [] },
  ])("$name", ({ source, target, writes }) => {
    expect(linkWrites(source, target, notes)).toEqual(writes);
  });
});
