import { afterEach, describe, expect, it, vi } from "vitest";
import { renderToStaticMarkup } from "react-dom/server";
import { createElement } from "react";
import { cn, formatDate, generateId, isBlank, oneAtATime, truncateText } from "./utils";
import { Button } from "./button";

describe("cn", () => {
  it.each([
    ["a later utility of the same group wins", ["px-4", "px-2"], "px-2"],
    ["different groups are all kept", ["px-4", "py-2"], "px-4 py-2"],
    ["false, null and undefined are skipped", ["a", false, null, undefined, "b"], "a b"],
    ["object keys count when truthy", [{ on: true, off: false }, ["x", ["y"]]], "on x y"],
    ["a colour with opacity replaces a plain one", ["bg-secondary", "bg-secondary/80"], "bg-secondary/80"],
  ])("%s", (_name, inputs, expected) => {
    expect(cn(...(inputs as Parameters<typeof cn>))).toBe(expected);
  });

  it("lets a button's own class replace its size's height", () => {
    const html = renderToStaticMarkup(createElement(Button, { size: "sm", className: "h-8" }, "Go"));
    const classes = /class="([^"]*)"/.exec(html)![1].split(" ");
    expect(classes.at(-1)).toBe("h-8");
    expect(classes).not.toContain("h-9");
  });

  it("renders no button of its own with asChild", () => {
    const html = renderToStaticMarkup(createElement(Button, { asChild: true }, createElement("a", { href: "#x" }, "Link")));
    expect(html).not.toContain("<button");
    expect(html).toMatch(/^<a href="#x" class="inline-flex[^"]*">Link<\/a>$/);
  });
});

describe("formatDate", () => {
  const zone = process.env.TZ;
  afterEach(() => {
    process.env.TZ = zone;
  });

  it.each([
    ["an evening in New York", "America/New_York", "2026-12-14T02:05:00.000Z", "Dec 13, 2026, 09:05 PM"],
    ["a morning in UTC", "UTC", "2026-01-02T09:07:00.000Z", "Jan 2, 2026, 09:07 AM"],
    ["midnight in Tokyo", "Asia/Tokyo", "2026-06-30T15:00:00.000Z", "Jul 1, 2026, 12:00 AM"],
    ["summer time in Berlin", "Europe/Berlin", "2026-07-01T10:30:00.000Z", "Jul 1, 2026, 12:30 PM"],
    ["the hour after the clocks went back in New York", "America/New_York", "2026-11-01T06:30:00.000Z", "Nov 1, 2026, 01:30 AM"],
    ["a zone a half hour off", "Asia/Kolkata", "2026-03-01T00:00:00.000Z", "Mar 1, 2026, 05:30 AM"],
    ["the last moment there is, in UTC", "UTC", 8.64e15, "Sep 13, 275760, 12:00 AM"],
    ["the last moment there is, west of UTC", "America/New_York", 8.64e15, "Sep 12, 275760, 08:00 PM"],
    ["a moment of local mean time, off by seconds", "America/New_York", "1850-01-01T12:00:00.000Z", "Jan 1, 1850, 07:03 AM"],
  ])("shows %s in the local zone", (_name, tz, value, expected) => {
    process.env.TZ = tz;
    expect(formatDate(value)).toBe(expected);
  });

  it("gives the invalid-date text for what the date constructor cannot read", () => {
    expect(formatDate("not a date")).toBe("Invalid Date");
  });
});

describe("truncateText", () => {
  it.each([
    ["exactly n characters stay whole", "abcde", 5, "abcde"],
    ["n + 1 characters give the first n and an ellipsis", "abcdef", 5, "abcde..."],
    ["an empty text stays empty", "", 0, ""],
    ["an emoji that ends at n stays whole", "ab😀", 4, "ab😀"],
    ["an emoji across the cut is left out whole", "abc😀d", 4, "abc..."],
    ["an emoji after the cut is not touched", "abcd😀", 4, "abcd..."],
    ["an accent written after its letter stays with it", "abce\u0301f", 4, "abc..."],
    ["a letter whose accent is at n goes with it", "abcde\u0301", 5, "abcd..."],
    ["a family joined by joiners is left out whole", "ab👩\u200d👩\u200d👧z", 4, "ab..."],
    ["a flag is left out whole, not halved", "a🇩🇪🇫🇷", 3, "a..."],
    ["a flag before the cut stays whole", "a🇩🇪🇫🇷", 5, "a🇩🇪..."],
    ["a skin tone stays with its hand", "ab👋🏽c", 4, "ab..."],
    ["one character longer than n keeps whole code points of it", "e" + "\u0301".repeat(9), 4, "e\u0301\u0301\u0301..."],
    ["one character longer than n is not cut inside an emoji half", "😀\u0301\u0301", 1, "..."],
  ])("%s", (_name, text, n, expected) => {
    expect(truncateText(text, n)).toBe(expected);
  });

  it.each([
    ["a title", "a" + "😀".repeat(100), 60, "a" + "😀".repeat(29)],
    ["a card preview", "😀".repeat(100), 120, "😀".repeat(60)],
    ["a graph label", "x" + "😀".repeat(20), 25, "x" + "😀".repeat(12)],
  ])("cuts %s of emoji into whole ones, never more than n units", (_name, text, n, kept) => {
    const cut = truncateText(text, n);
    expect(cut).toBe(kept + "...");
    expect(kept.length).toBeLessThanOrEqual(n);
    // Valid text comes back from UTF-8 unchanged; a lone surrogate half would come back as U+FFFD.
    expect(new TextDecoder().decode(new TextEncoder().encode(cut))).toBe(cut);
  });
});

it.each([
  ["", true],
  [" \t\n", true],
  ["\u00a0", true],
  [" a ", false],
])("isBlank(%j) is %s", (text, blank) => {
  expect(isBlank(text)).toBe(blank);
});

describe("generateId", () => {
  afterEach(() => {
    vi.unstubAllGlobals();
  });

  it("is a version 4 UUID where the page has a UUID generator", () => {
    expect(generateId()).toMatch(/^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/);
  });

  it.each([
    ["a crypto service without randomUUID", {}],
    ["no crypto service at all", undefined],
  ])("falls back to base-36 digits with %s", (_name, crypto) => {
    vi.stubGlobal("crypto", crypto);
    const ids = new Set(Array.from({ length: 20 }, generateId));
    for (const id of ids) expect(id).toMatch(/^[0-9a-z]{1,16}$/);
    expect(ids.size).toBeGreaterThan(1);
  });
});

describe("oneAtATime", () => {
  it("starts each write once the one before has settled, a failed one included", async () => {
    const log: string[] = [];
    const write = oneAtATime(async (name: string, ms: number, fail = false) => {
      log.push(`start ${name}`);
      await new Promise((resolve) => setTimeout(resolve, ms));
      log.push(`end ${name}`);
      if (fail) throw new Error(name);
    });
    const results = await Promise.allSettled([write("a", 30, true), write("b", 0), write("c", 10)]);
    expect(log).toEqual(["start a", "end a", "start b", "end b", "start c", "end c"]);
    expect(results.map((r) => r.status)).toEqual(["rejected", "fulfilled", "fulfilled"]);
  });

  it("is idle once every write asked for so far has settled, and does not reject when the last one failed", async () => {
    const log: string[] = [];
    const write = oneAtATime(async (name: string, ms: number, fail = false) => {
      await new Promise((resolve) => setTimeout(resolve, ms));
      log.push(name);
      if (fail) throw new Error(name);
    });
    const runs = Promise.allSettled([write("a", 20), write("b", 0, true)]);
    await write.idle();
    expect(log).toEqual(["a", "b"]);
    await runs;
  });
});
