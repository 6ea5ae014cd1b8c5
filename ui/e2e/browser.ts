// Chromium for the browser tests: Debian's binary, launched once per test file with a
// fresh profile of its own, one isolated context per test, and every request that is
// not addressed to the development host aborted.
import { chromium, type Browser, type BrowserContext, type Page } from "playwright-core";
import type { Devhost } from "../tests/devhost";
import { callFrameProp, type FrameComponent } from "../tests/frame-props";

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

/** Calls a prop the frame hands to a view or dialog not built yet (tests/frame-props.ts). */
export function frameCall(page: Page, component: FrameComponent, prop: string, args: unknown[] = []) {
  return page.evaluate(`(${callFrameProp})(...${JSON.stringify([component, prop, args])})`);
}

/** Opens one of the six views the way a user does: its entry in the sidebar. */
export async function openView(page: Page, label: "Dashboard" | "Notes" | "Write" | "Search" | "Focus" | "Graph") {
  await page.getByRole("navigation").getByRole("button", { name: label, exact: true }).click();
}
