import { describe, expect, it, vi } from "vitest";
import { onReloadKey } from "./reload-key";

describe("onReloadKey", () => {
  it.each([
    ["Ctrl+R", { ctrlKey: true, key: "r" }, true],
    ["Cmd+R", { metaKey: true, key: "r" }, true],
    ["Ctrl+Shift+R (key value R)", { ctrlKey: true, shiftKey: true, key: "R" }, false],
    ["Cmd with Caps Lock (key value R)", { metaKey: true, key: "R" }, false],
    ["r alone", { key: "r" }, false],
    ["Alt+R", { altKey: true, key: "r" }, false],
  ])("%s", (_name, init, reloads) => {
    const reload = vi.fn();
    const event = new KeyboardEvent("keydown", { ...init, cancelable: true });
    window.addEventListener("keydown", (e) => onReloadKey(e, reload), { once: true });
    window.dispatchEvent(event);
    expect(reload).toHaveBeenCalledTimes(reloads ? 1 : 0);
    expect(event.defaultPrevented).toBe(reloads);
  });
});
