import { describe, expect, it } from "vitest";
import { addTag, mergeTags, removeTag } from "./tags";

describe("addTag", () => {
  it.each([
    ["trims and lower-cases", ["a"], "  Deep Work ", ["a", "deep work"]],
    ["adds nothing already held", ["idea"], " IDEA", ["idea"]],
    ["adds nothing for an empty field", ["idea"], "", ["idea"]],
    ["adds nothing for spaces only", ["idea"], " \t ", ["idea"]],
    ["appends at the end", ["b", "a"], "c", ["b", "a", "c"]],
    ["adds nothing held with its accent encoded apart", ["cafe\u0301"], "Caf\u00e9", ["cafe\u0301"]],
    ["adds nothing held with its accent composed", ["caf\u00e9"], "cafe\u0301", ["caf\u00e9"]],
    ["keeps a new tag's accent as typed", [], "Cafe\u0301", ["cafe\u0301"]],
  ])("%s", (_name, tags, input, expected) => {
    expect(addTag(tags, input)).toEqual(expected);
  });
});

it("removeTag drops every tag equal to the clicked one", () => {
  expect(removeTag(["a", "b", "a"], "a")).toEqual(["b"]);
});

describe("mergeTags", () => {
  it.each([
    ["keeps the held order and appends new ones in returned order", ["x", "y"], ["z", "x", "w"], ["x", "y", "z", "w"]],
    ["keeps a returned tag once", [], ["a", "a"], ["a"]],
    ["compares exactly: another letter case is a new tag", ["ai"], ["AI"], ["ai", "AI"]],
    ["keeps returned tags untrimmed", ["a"], [" a "], ["a", " a "]],
    ["adds no tag held with its accent encoded otherwise", ["caf\u00e9"], ["cafe\u0301", "tea"], ["caf\u00e9", "tea"]],
    ["an empty result leaves the held tags", ["a"], [], ["a"]],
  ])("%s", (_name, held, returned, expected) => {
    expect(mergeTags(held, returned)).toEqual(expected);
  });
});
