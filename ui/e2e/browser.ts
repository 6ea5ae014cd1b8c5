// Chromium for the browser tests: Debian's binary, launched once per test file with a
// fresh profile of its own, one isolated context per test, and every request that is
// not addressed to the development host aborted.
import { chromium, type Browser, type BrowserContext, type Page } from "playwright-core";
import type { Devhost } from "../tests/devhost";

const CHROMIUM_ARGS = [
  "--headless",
  "--no-sandbox",
  "--disable-gpu",
  "--disable-quic",
  "--no-first-run",
  "--disable-background-networking",
  "--disable-component-update",
  "--disable-sync",
];

/** Launches Chromium; Playwright gives every launch a new temporary user-data folder. */
export function launchChromium(): Promise<Browser> {
  return chromium.launch({ executablePath: "/usr/bin/chromium", headless: true, args: CHROMIUM_ARGS });
}

export interface PageOptions {
  /** Installs a controllable clock before the page loads. */
  clock?: boolean;
  colorScheme?: "light" | "dark";
}

export interface TestPage {
  context: BrowserContext;
  page: Page;
}

/** A new context whose requests may reach only `host`, with one page. */
export async function openPage(browser: Browser, host: Devhost, options: PageOptions = {}): Promise<TestPage> {
  const context = await browser.newContext({ colorScheme: options.colorScheme ?? "dark" });
  await context.route("**/*", (route) =>
    new URL(route.request().url()).origin === host.origin ? route.continue() : route.abort(),
  );
  if (options.clock) await context.clock.install();
  return { context, page: await context.newPage() };
}

/**
 * Calls a callback the application frame hands to one of the views or dialogs that are
 * not built yet, found in the rendered tree by the props it receives. `component` names
 * which: "capture" (onSave alone) or "editor" (note, open, onClose, onSave).
 * A prop that is not a function is returned as it is.
 */
export function frameCall(page: Page, component: "capture" | "editor", prop: string, args: unknown[] = []) {
  return page.evaluate(
    ([component, prop, args]) => {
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
    },
    [component, prop, args] as const,
  );
}

/** Opens one of the six views the way a user does: its entry in the sidebar. */
export async function openView(page: Page, label: "Dashboard" | "Notes" | "Write" | "Search" | "Focus" | "Graph") {
  await page.getByRole("navigation").getByRole("button", { name: label, exact: true }).click();
}
