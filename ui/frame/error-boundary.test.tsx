import { afterEach, beforeEach, expect, it, vi } from "vitest";
import { act } from "react";
import { createRoot, type Root } from "react-dom/client";
import { ErrorBoundary } from "./error-boundary";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

let container: HTMLDivElement;
let root: Root;
let failing: Error | null;

function Child() {
  if (failing) throw failing;
  return <p>child content</p>;
}

beforeEach(() => {
  container = document.createElement("div");
  document.body.append(container);
  root = createRoot(container);
  vi.spyOn(console, "error").mockImplementation(() => {});
});

afterEach(() => {
  act(() => root.unmount());
  container.remove();
  vi.restoreAllMocks();
});

const button = (label: string) =>
  Array.from(container.querySelectorAll("button")).find((b) => b.textContent === label)!;

it.each([
  ["its message", new Error("boom"), "boom"],
  ["the fallback text when it has none", new Error(""), "An unexpected error occurred in this view"],
])("shows the crash panel with %s, and Retry renders the child again", (_name, error, shown) => {
  failing = error;
  act(() => root.render(<ErrorBoundary><Child /></ErrorBoundary>));
  expect(container.querySelector("h2")?.textContent).toBe("View crashed");
  expect(container.textContent).toContain(shown);
  expect(container.textContent).not.toContain("child content");
  expect(button("Reload App")).toBeDefined();
  expect(console.error).toHaveBeenCalledWith("ErrorBoundary:", error, expect.objectContaining({ componentStack: expect.any(String) }));

  failing = null;
  act(() => button("Retry").click());
  expect(container.textContent).toBe("child content");
});

it("shows a dialog's crash panel over the window, and Close closes the dialog and renders it afresh", () => {
  failing = new Error("bad value");
  const onClose = vi.fn();
  act(() => root.render(<ErrorBoundary onClose={onClose}><Child /></ErrorBoundary>));
  const overlay = container.firstElementChild as HTMLElement;
  expect(overlay.className).toContain("fixed");
  expect(overlay.querySelector('[role="alertdialog"] h2')?.textContent).toBe("View crashed");
  expect(overlay.textContent).toContain("bad value");

  failing = null;
  act(() => button("Close").click());
  expect(onClose).toHaveBeenCalledOnce();
  expect(container.textContent).toBe("child content");
});

it("takes the keyboard's focus into a dialog's crash panel, and gives it back where it was on Close", () => {
  const opener = document.createElement("button");
  document.body.append(opener);
  opener.focus();
  failing = new Error("bad value");
  act(() => root.render(<ErrorBoundary onClose={() => {}}><Child /></ErrorBoundary>));
  const panel = container.querySelector<HTMLElement>('[role="alertdialog"]')!;
  expect(panel.contains(document.activeElement)).toBe(true);
  expect(document.getElementById(panel.getAttribute("aria-labelledby")!)?.textContent).toBe("View crashed");

  failing = null;
  act(() => button("Close").click());
  expect(document.activeElement).toBe(opener);
  opener.remove();
});

it("offers Close only for a dialog", () => {
  failing = new Error("boom");
  act(() => root.render(<ErrorBoundary><Child /></ErrorBoundary>));
  expect(button("Close")).toBeUndefined();
});
