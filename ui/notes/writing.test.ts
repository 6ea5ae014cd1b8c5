import { describe, expect, it } from "vitest";
import {
  BOLD,
  HEADING,
  ITALIC,
  countCharacters,
  countWords,
  exportContent,
  insertListMarker,
  newPadNote,
  padFields,
  previewLines,
  wrapSelection,
  type PreviewLine,
} from "./writing";

describe("counts", () => {
  it.each<[string, string, number, number]>([
    ["an empty text", "", 0, 0],
    ["white space only", " \n\t ", 0, 4],
    ["two words with spaces around and between", "  two   words ", 2, 14],
    ["words across lines and tabs", "one\ntwo\tthree", 3, 13],
    ["an emoji counts two code units", "hi 😀", 2, 5],
  ])("%s", (_name, text, words, characters) => {
    expect(countWords(text)).toBe(words);
    expect(countCharacters(text)).toBe(characters);
  });
});

describe("wrapSelection", () => {
  it.each<[string, string, number, number, { prefix: string; suffix: string }, string, string]>([
    // name, text, start, end, marks, new text, selected afterwards
    ["Bold around a selected word keeps it selected", "say hello now", 4, 9, BOLD, "say **hello** now", "hello"],
    ["Italic with no selection puts the cursor between", "ab", 1, 1, ITALIC, "a**b", ""],
    ["Hash in the middle of a line inserts there", "one two", 4, 4, HEADING, "one # two", ""],
    ["Hash before a selection keeps the selection", "one two", 4, 7, HEADING, "one # two", "two"],
    ["Bold on an empty text", "", 0, 0, BOLD, "****", ""],
  ])("%s", (_name, text, start, end, { prefix, suffix }, expected, selected) => {
    const edit = wrapSelection(text, start, end, prefix, suffix);
    expect(edit.text).toBe(expected);
    expect(edit.text.slice(edit.selectionStart, edit.selectionEnd)).toBe(selected);
    expect(edit.selectionStart).toBe(start + prefix.length);
  });
});

describe("insertListMarker", () => {
  it.each<[string, string, number, string]>([
    ["at the very beginning", "abc", 0, "- abc"],
    ["at position 0 of a text that begins with a line break", "\nabc", 0, "- \nabc"],
    ["right after a line break", "a\nbc", 2, "a\n- bc"],
    ["in the middle of the second line", "a\nbcd", 4, "a\n- bcd"],
    ["in the middle of the first line", "abc\nd", 2, "- abc\nd"],
    ["at the end of the text", "a\nb", 3, "a\n- b"],
    ["on an empty text", "", 0, "- "],
  ])("%s", (_name, text, cursor, expected) => {
    expect(insertListMarker(text, cursor)).toBe(expected);
  });
});

describe("previewLines", () => {
  it.each<[string, string, PreviewLine]>([
    ["a level-1 heading", "# Title", { kind: "h1", text: "Title" }],
    ["a level-2 heading", "## Part", { kind: "h2", text: "Part" }],
    ["a level-3 heading", "### Bit", { kind: "h3", text: "Bit" }],
    ["four number signs stay plain", "#### Deep", { kind: "paragraph", text: "#### Deep" }],
    ["a heading sign without its space stays plain", "#tag", { kind: "paragraph", text: "#tag" }],
    ["a bulleted item", "- milk", { kind: "item", text: "milk" }],
    ["a star item stays plain", "* milk", { kind: "paragraph", text: "* milk" }],
    ["a numbered item stays plain", "1. milk", { kind: "paragraph", text: "1. milk" }],
    ["a bold line", "**Loud**", { kind: "bold", text: "Loud" }],
    ["only two stars make an empty bold paragraph", "**", { kind: "bold", text: "" }],
    ["emphasis inside a line stays plain", "a **b** c", { kind: "paragraph", text: "a **b** c" }],
    ["an empty line", "", { kind: "break", text: "" }],
    ["white space only", "   \t", { kind: "break", text: "" }],
    ["an indented heading stays plain", " # x", { kind: "paragraph", text: " # x" }],
  ])("%s", (_name, line, expected) => {
    expect(previewLines(line)).toEqual([expected]);
  });

  it("renders each line of a text by its own rule", () => {
    expect(previewLines("# A\n\n- b").map((l) => l.kind)).toEqual(["h1", "break", "item"]);
  });
});

describe("the exported file and the pad's note", () => {
  it("starts the file with the heading line and an empty line", () => {
    expect(exportContent("line one\nline two")).toBe("# Untitled\n\nline one\nline two");
  });

  it("builds the first save's note from the text and one reading of the clock", () => {
    const now = new Date("2026-12-13T21:05:00.123Z");
    const note = newPadNote("  three small words ", now);
    expect(note).toMatchObject({
      title: `Writing - ${now.toLocaleDateString()}`,
      content: "  three small words ",
      tags: ["writing"],
      entities: [],
      connections: [],
      summary: "3 words",
      source: "text",
      created_at: "2026-12-13T21:05:00.123Z",
      updated_at: "2026-12-13T21:05:00.123Z",
    });
    expect(note.id).not.toBe("");
    expect(padFields("x", now)).toEqual({ title: note.title, content: "x", summary: "1 words" });
  });
});
