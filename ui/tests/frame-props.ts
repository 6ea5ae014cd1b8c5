// Reaching a callback the application frame hands to a view, or reading its props: the
// view is found in React's rendered tree by the props it receives. A page function that
// refers to nothing outside itself, so either browser driver can send its source.

/**
 * Which view: "dashboard" (onNewNote, onOpenNote, onNavigate), "capture" (onSave alone) or
 * "editor" (note, open, onClose, onSave).
 */
export type FrameComponent = "dashboard" | "capture" | "editor";

/**
 * In the page: calls `prop` of `component` with `args` and gives back its result; a prop
 * that is not a function is given back as it is.
 */
export const callFrameProp = ([component, prop, args]: readonly [FrameComponent, string, unknown[]]): unknown => {
  type Props = Record<string, unknown>;
  const shapes: Record<string, (p: Props) => boolean> = {
    dashboard: (p) => typeof p.onNewNote === "function",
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
};
