import { describe, expect, it } from "vitest";
import {
  captureAnalysis,
  imageContent,
  imageFileName,
  imagePickError,
  NO_FILE_DIALOG,
  voiceRecordingContent,
} from "./capture";

it.each([
  [512, "[Voice recording - 1 KB]"],
  [400, "[Voice recording - 0 KB]"],
  [1535, "[Voice recording - 1 KB]"],
  [1536, "[Voice recording - 2 KB]"],
  [0, "[Voice recording - 0 KB]"],
])("a recording of %i bytes reads %s", (bytes, text) => {
  expect(voiceRecordingContent(bytes)).toBe(text);
});

describe("imageFileName", () => {
  it.each([
    ["a POSIX path", "/home/me/Pictures/cat.png", "cat.png"],
    ["a Windows path", "C:\\Users\\me\\Pictures\\cat.png", "cat.png"],
    ["mixed separators", "C:\\Users/me\\cat.png", "cat.png"],
    ["a bare name", "cat.png", "cat.png"],
    ["a path ending in a separator", "/home/me/", "screenshot"],
    ["an empty path", "", "screenshot"],
  ])("%s", (_name, path, name) => {
    expect(imageFileName(path)).toBe(name);
  });

  it("names the file in the content", () => {
    expect(imageContent("C:\\Users\\me\\cat.png")).toBe("[Screenshot: cat.png]");
  });
});

describe("imagePickError", () => {
  const refusal =
    "The chosen file's name is not valid UTF-8 text, so it cannot be used: \"/home/u/caf\uFFFD.png\". " +
    "Rename the file and choose it again.";
  it.each([
    ["the host's refusal of the file's name, as it is", refusal, refusal],
    ["no dialog here", "No dialog can be shown here", NO_FILE_DIALOG],
    ["a client that did not load", new TypeError("Failed to fetch dynamically imported module"), NO_FILE_DIALOG],
    ["nothing said", undefined, NO_FILE_DIALOG],
  ])("%s", (_name, reason, line) => {
    expect(imagePickError(reason)).toBe(line);
  });
});

describe("captureAnalysis", () => {
  it("hands over the summary and tags, never entities or connections", () => {
    expect(captureAnalysis("S", ["a"])).toEqual({ summary: "S", tags: ["a"], entities: [], connections: [] });
  });

  it("hands over nothing without a summary, even with tags shown", () => {
    expect(captureAnalysis("", ["a"])).toBeNull();
  });
});
