// Chromium for the browser tests: Debian's binary, launched once per test file with a
// fresh profile of its own, one isolated context per test, and every request that is
// not addressed to the development host aborted.
import { expect } from "vitest";
import { chromium, type Browser, type BrowserContext, type Page } from "playwright-core";
import type { Devhost } from "../tests/devhost";
import { callFrameProp, type FrameComponent } from "../tests/frame-props";
import { CHROMIUM, CHROMIUM_ARGS } from "./chromium.mjs";

/**
 * Chromium's stand-in microphone (a tone). A page may use it only in a context granted
 * the "microphone" permission; elsewhere the request is refused, as a user's "Block" is.
 */
export const FAKE_MICROPHONE = ["--use-fake-device-for-media-stream"];

/** Launches Chromium; Playwright gives every launch a new temporary user-data folder. */
export function launchChromium(extraArgs: string[] = []): Promise<Browser> {
  return chromium.launch({ executablePath: CHROMIUM, headless: true, args: [...CHROMIUM_ARGS, ...extraArgs] });
}

export interface PageOptions {
  /** Installs a controllable clock before the page loads. */
  clock?: boolean;
  colorScheme?: "light" | "dark";
  /** Permissions granted to the page, such as "microphone". */
  permissions?: string[];
}

export interface TestPage {
  context: BrowserContext;
  page: Page;
}

/**
 * The page's clock moves `performance.now()` but not the document timeline that Web
 * Animations run on, and framer-motion starts those at a `performance.now()` time: once
 * the clock has been moved on, a fade would wait for the timeline to get there, in real
 * seconds (minutes after a long run of the clock). Without `Element.animate`
 * framer-motion animates in animation frames, which the clock drives like every timer.
 */
function runMotionOnTheClock() {
  delete (Element.prototype as Partial<Element>).animate;
}

/** A new context whose requests may reach only `host`, with one page. */
export async function openPage(browser: Browser, host: Devhost, options: PageOptions = {}): Promise<TestPage> {
  const context = await browser.newContext({ colorScheme: options.colorScheme ?? "dark", permissions: options.permissions });
  await context.route("**/*", (route) =>
    new URL(route.request().url()).origin === host.origin ? route.continue() : route.abort(),
  );
  if (options.clock) {
    await context.clock.install();
    await context.addInitScript(runMotionOnTheClock);
  }
  return { context, page: await context.newPage() };
}

/** Calls a callback the application frame hands to a view that is not built yet. */
export function frameCall(page: Page, component: FrameComponent, prop: string, args: unknown[] = []) {
  return page.evaluate(callFrameProp, [component, prop, args] as const);
}

/** Opens one of the six views the way a user does: its entry in the sidebar. */
export async function openView(page: Page, label: "Dashboard" | "Notes" | "Write" | "Search" | "Focus" | "Graph") {
  await page.getByRole("navigation").getByRole("button", { name: label, exact: true }).click();
}

/** Moves the page's clock on in short steps, letting the page render between them, until `done`. */
export async function stepUntil(page: Page, done: () => Promise<boolean>) {
  for (let step = 0; !(await done()); step++) {
    if (step === 200) throw new Error("the page did not get there within 10 s of its clock");
    await page.clock.runFor(50);
  }
}

const WAIT_MS = 15_000;

/** The page works at its own pace on a loaded machine: waits generously for what must come. */
export const eventually = <T>(read: () => T | Promise<T>) => expect.poll(read, { timeout: WAIT_MS, interval: 100 });

const escapeRegExp = (text: string) => text.replace(/[.*+?^${}()|[\]\\]/g, "\\$&");

/**
 * Waits for a toast saying exactly `text`; call it before the action that brings the toast.
 * A toast is shown for 2.5 s, which a loaded machine can let pass before a look taken
 * after the action, and a look for a toast that has gone waits out every bound.
 */
export function toastShown(page: Page, text: string): Promise<void> {
  return page.getByRole("status").filter({ hasText: new RegExp(`^${escapeRegExp(text)}$`) }).waitFor({ timeout: WAIT_MS });
}
