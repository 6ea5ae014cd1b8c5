import { describe, expect, it } from "vitest";
import { capturedNote, deriveTitle, welcomeNote } from "./new-notes";
import { WELCOME_LINES } from "../tests/welcome";

const ascii = (n: number) => "x".repeat(n);

describe("deriveTitle", () => {
  it.each([
    ["60 characters stay whole", ascii(60), null, ascii(60)],
    ["61 characters give the first 60 and an ellipsis", ascii(61), null, ascii(60) + "..."],
    ["a title field wins whatever the length", ascii(200), "Mine", "Mine"],
    ["an empty title field counts as none", "short", "", "short"],
    // Counted in UTF-16 code units, cut only where a character ends.
    ["59 ASCII characters and an emoji", ascii(59) + "😀", null, ascii(59) + "..."],
    ['an "a" and a hundred emoji', "a" + "😀".repeat(100), null, "a" + "😀".repeat(29) + "..."],
  ])("%s", (_name, content, title, expected) => {
    expect(deriveTitle(content, title)).toBe(expected);
  });
});

describe("capturedNote", () => {
  const NOW = "2026-12-13T21:05:00.000Z";

  it("takes the analysis and marks an image capture as a screenshot", () => {
    const note = capturedNote("body", { summary: "S", tags: ["t"] }, "/a.png", null, NOW);
    expect(note).toMatchObject({
      title: "body",
      content: "body",
      tags: ["t"],
      entities: [],
      connections: [],
      summary: "S",
      source: "screenshot",
      image: "/a.png",
      created_at: NOW,
      updated_at: NOW,
    });
  });

  it("without analysis or image is a plain text note", () => {
    expect(capturedNote("body", null, null, "T", NOW)).toMatchObject({
      title: "T",
      tags: [],
      summary: "",
      source: "text",
      image: "",
    });
  });
});

it("the welcome note holds the nine lines, with no line feed at the end, and no image", () => {
  const note = welcomeNote();
  expect(note.content).toBe(WELCOME_LINES.join("\n"));
  expect("image" in note).toBe(false);
  expect(note).toMatchObject({ title: "Welcome to Quorvanel!", entities: ["Quorvanel"], source: "text" });
});
