// Chromium for the browser tests: Debian's binary, a fresh profile per test, and every
// request that is not addressed to the development host aborted.
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { chromium, type BrowserContext, type Page } from "playwright-core";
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

export interface Browser {
  context: BrowserContext;
  page: Page;
  close(): Promise<void>;
}

export interface BrowserOptions {
  /** Installs a controllable clock before the page loads. */
  clock?: boolean;
  colorScheme?: "light" | "dark";
}

export async function openBrowser(host: Devhost, options: BrowserOptions = {}): Promise<Browser> {
  const profile = mkdtempSync(join(tmpdir(), "qv-chromium-"));
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: "/usr/bin/chromium",
    headless: true,
    args: CHROMIUM_ARGS,
    colorScheme: options.colorScheme ?? "dark",
  });
  await context.route("**/*", (route) =>
    new URL(route.request().url()).origin === host.origin ? route.continue() : route.abort(),
  );
  if (options.clock) await context.clock.install();
  const page = context.pages()[0] ?? (await context.newPage());
  return {
    context,
    page,
    async close() {
      await context.close();
      rmSync(profile, { recursive: true, force: true });
    },
  };
}

/**
 * Calls a callback the application frame hands to one of the views or dialogs that are
 * not built yet, found in the rendered tree by the props it receives. `component` names
 * which: "capture" (onSave alone), "editor" (note, open, onClose, onSave) or "dashboard".
 */
export function frameCall(page: Page, component: "capture" | "editor" | "dashboard", callback: string, args: unknown[] = []) {
  return page.evaluate(
    ([component, callback, args]) => {
      type Props = Record<string, unknown>;
      const shapes: Record<string, (p: Props) => boolean> = {
        capture: (p) => typeof p.onSave === "function" && !("open" in p),
        editor: (p) => typeof p.onSave === "function" && "open" in p,
        dashboard: (p) => typeof p.onNewNote === "function",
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
          const value = props[callback];
          return typeof value === "function" ? (value as (...a: unknown[]) => unknown)(...args) : value;
        }
        stack.push(fiber.sibling, fiber.child);
      }
      throw new Error(`no ${component} in the rendered tree`);
    },
    [component, callback, args] as const,
  );
}
