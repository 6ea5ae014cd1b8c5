import { describe, expect, it } from "vitest";
import { DEFAULT_SETTINGS, mergeSettings, splitSaved } from "./app";
import type { AppSettings } from "./types";

describe("mergeSettings", () => {
  it("lays a saved light theme over the defaults and keeps every other default", () => {
    expect(mergeSettings(DEFAULT_SETTINGS, { theme: "light" })).toEqual({ ...DEFAULT_SETTINGS, theme: "light" });
  });

  it("keeps the current keys in order and adds unknown keys after them", () => {
    const merged = mergeSettings(DEFAULT_SETTINGS, { extra: 1, focusDuration: 50 } as Partial<AppSettings>);
    expect(Object.keys(merged)).toEqual([...Object.keys(DEFAULT_SETTINGS), "extra"]);
    expect(merged.focusDuration).toBe(50);
  });

  it("does not change the object it merges into", () => {
    const current = { ...DEFAULT_SETTINGS };
    mergeSettings(current, { ollamaModel: "other" });
    expect(current).toEqual(DEFAULT_SETTINGS);
  });

  it("starts from the documented defaults", () => {
    expect(DEFAULT_SETTINGS).toEqual({
      hotkey: "Ctrl+Shift+C",
      ollamaEndpoint: "http://localhost:11434",
      ollamaModel: "llama3.2",
      theme: "dark",
      autoTag: true,
      autoSummarize: true,
      focusDuration: 25,
      shortBreakDuration: 5,
      longBreakDuration: 15,
      longBreakInterval: 4,
      language: "en",
    });
  });
});

describe("splitSaved", () => {
  it.each([
    ["a hotkey that is an object", { hotkey: { key: "C" } }],
    ["a theme that is a number", { theme: 7 }],
    ["lengths that are texts", { focusDuration: "30", shortBreakDuration: "5" }],
    ["a flag that is a text", { autoTag: "yes" }],
    ["a null", { ollamaModel: null }],
  ])("keeps %s apart from the values in force", (_name, saved) => {
    expect(splitSaved(saved)).toEqual({ fitting: {}, wrongType: saved });
  });

  it("passes values of their setting's type, and keys of no setting, whatever they hold", () => {
    const saved = { theme: "light", focusDuration: 50, autoTag: false, extra: { any: 1 }, constructor: "x" };
    expect(splitSaved(saved)).toEqual({ fitting: saved, wrongType: {} });
  });
});
