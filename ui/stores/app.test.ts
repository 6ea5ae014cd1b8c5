import { describe, expect, it } from "vitest";
import { DEFAULT_SETTINGS, mergeSettings } from "./app";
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
