import { expect, it } from "vitest";
import { isTabKey } from "./tab-key";

it.each([
  ["Tab as the engines name it", "Tab", "Tab", true],
  ["Shift+Tab as WebKitGTK names it under X", "Unidentified", "Tab", true],
  ["Tab from a layout that places it on another key", "Tab", "KeyQ", true],
  ["another unnamed key", "Unidentified", "KeyQ", false],
  ["another key on the Tab key of a remapped layout", "Escape", "Tab", false],
  ["a letter", "q", "KeyQ", false],
])("%s: key %j, code %j", (_name, key, code, tab) => {
  expect(isTabKey({ key, code })).toBe(tab);
});
