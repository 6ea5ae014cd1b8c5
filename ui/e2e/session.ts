// One development host and one Chromium page per test, both ended after it: the set-up
// the views' browser tests share. Chromium is launched once per test file.
import { afterAll, afterEach, beforeAll } from "vitest";
import { writeFileSync } from "node:fs";
import { join } from "node:path";
import type { Browser, Page } from "playwright-core";
import { startDevhost, type Devhost } from "../tests/devhost";
import { launchChromium, openPage, type PageOptions, type TestPage } from "./browser";

export interface SessionOptions extends PageOptions {
  /** Written to settings.json before the host starts. */
  settings?: Record<string, unknown>;
  /** Prepares the data folder before the host starts. */
  prepare?: (dataDir: string) => void;
  /** Runs against the host before the page loads (rows the page should find). */
  setup?: (host: Devhost) => Promise<void>;
  /** false: the page is left unloaded, so a test can listen to it before it loads. */
  load?: boolean;
}

export interface Session {
  host: Devhost;
  page: Page;
}

/** Registers the hooks of a test file; the returned function starts one test's host and page. */
export function appSessions(): (options?: SessionOptions) => Promise<Session> {
  let browser: Browser | null = null;
  let host: Devhost | null = null;
  let opened: TestPage | null = null;

  beforeAll(async () => {
    browser = await launchChromium();
  });
  afterAll(async () => {
    await browser?.close();
  });
  afterEach(async () => {
    await opened?.context.close();
    await host?.stop();
    opened = null;
    host = null;
  });

  return async (options = {}) => {
    host = await startDevhost({
      prepare: (dataDir) => {
        if (options.settings)
          writeFileSync(join(dataDir, "settings.json"), JSON.stringify({ settings: options.settings }));
        options.prepare?.(dataDir);
      },
    });
    await options.setup?.(host);
    opened = await openPage(browser!, host, options);
    if (options.load !== false) await opened.page.goto(host.url);
    return { host, page: opened.page };
  };
}
