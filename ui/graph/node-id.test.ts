import { describe, expect, it } from "vitest";
import { connectionNodeId, entityNodeId, noteIdOf, noteNodeId, tagNodeId } from "./node-id";

describe("graph node identifiers", () => {
  it.each([
    ["one space", "deep work", "tag-deep_work"],
    ["two spaces", "deep  work", "tag-deep_work"],
    ["a tab", "deep\twork", "tag-deep_work"],
    ["an underscore", "deep_work", "tag-deep_work"],
    ["line feeds and carriage returns", "deep\r\n\nwork", "tag-deep_work"],
    ["a no-break space", "deep\u00a0work", "tag-deep_work"],
    ["an em space", "deep\u2003work", "tag-deep_work"],
    ["a byte-order mark", "deep\ufeffwork", "tag-deep_work"],
    ["a line separator", "deep\u2028work", "tag-deep_work"],
    ["a vertical tab and a form feed", "deep\v\fwork", "tag-deep_work"],
    ["spaces at both ends", " deep work ", "tag-_deep_work_"],
    ["another letter case", "Deep work", "tag-Deep_work"],
    ["a zero-width space, which is no white space", "deep\u200bwork", "tag-deep\u200bwork"],
    ["punctuation", "C++ / Rust!", "tag-C++_/_Rust!"],
  ])("a tag with %s", (_name, tag, id) => {
    expect(tagNodeId(tag)).toBe(id);
  });

  it("gives entities and connection labels the same rule under their own prefixes", () => {
    expect([entityNodeId("New  York"), connectionNodeId("New\tYork")]).toEqual(["entity-New_York", "conn-New_York"]);
  });

  it("keeps a note's id unchanged and reads it back from note identifiers only", () => {
    expect(noteNodeId("a b")).toBe("note-a b");
    expect([noteIdOf("note-a b"), noteIdOf("tag-x"), noteIdOf("empty")]).toEqual(["a b", null, null]);
  });
});
