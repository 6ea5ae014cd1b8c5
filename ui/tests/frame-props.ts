// Reaches a callback or prop the application frame hands to a view or dialog that is not
// built yet, found in the rendered tree by the props it receives. The function runs in
// the page (Playwright's evaluate, WebDriver's execute), so it must stay self-contained.

/** Which component: "capture" (onSave alone) or "editor" (note, open, onClose, onSave). */
export type FrameComponent = "capture" | "editor";

/** Calls `prop` with `args` when it is a function, else returns it as it is. */
export function callFrameProp(component: FrameComponent, prop: string, args: unknown[]): unknown {
  type Props = Record<string, unknown>;
  const shapes: Record<string, (p: Props) => boolean> = {
    capture: (p) => typeof p.onSave === "function" && !("open" in p),
    editor: (p) => typeof p.onSave === "function" && "open" in p,
  };
  const root = document.getElementById("root") as unknown as Record<string, unknown>;
  const key = Object.keys(root).find((k) => k.startsWith("__reactContainer$"))!;
  type Fiber = { memoizedProps: unknown; child: Fiber | null; sibling: Fiber | null; stateNode: unknown };
  // The container keeps the first root fiber; the root node knows the current tree.
  const current = ((root[key] as Fiber).stateNode as { current: Fiber }).current;
  const stack: (Fiber | null)[] = [current];
  while (stack.length) {
    const fiber = stack.pop();
    if (!fiber) continue;
    const props = fiber.memoizedProps as Props | null;
    if (props && typeof props === "object" && shapes[component](props)) {
      const value = props[prop];
      return typeof value === "function" ? (value as (...a: unknown[]) => unknown)(...args) : value;
    }
    stack.push(fiber.sibling, fiber.child);
  }
  throw new Error(`no ${component} in the rendered tree`);
}
