// One development host and one Chromium page per test, both ended after it: the set-up
// the views' browser tests share. Chromium is launched once per test file.
import { afterAll, afterEach, beforeAll } from "vitest";
import { writeFileSync } from "node:fs";
import { join } from "node:path";
import type { Browser, Page } from "playwright-core";
import { startDevhost, type Devhost } from "../tests/devhost";
import type { Note } from "../stores/types";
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
    if (options.load !== false) {
      const read = settingsRead(opened.page);
      await opened.page.goto(host.url);
      await read;
    }
    return { host, page: opened.page };
  };
}

/**
 * Resolves once the page has had the answer to its read of the saved settings: before
 * that, a field can still show a default, and the saved value replacing it would drop a
 * selection the test made in it.
 */
async function settingsRead(page: Page): Promise<void> {
  const answer = await page.waitForResponse(
    (r) => r.url().endsWith("/__bridge") && (r.request().postData() ?? "").includes("plugin:store|get"),
  );
  await answer.finished();
  // One turn of the page's own task queue, in which the answer reaches the store.
  await page.evaluate(() => new Promise((done) => setTimeout(done)));
}

export const countNotes = async (host: Devhost) =>
  (await host.sql<{ n: number }>("SELECT count(*) AS n FROM notes"))[0].n;

const INSERT_ROW =
  "INSERT INTO notes (id, title, content, tags, entities, connections, summary, source, image, created_at, updated_at) " +
  "VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11)";

/** Stores notes behind the page's back, as rows; fields left out take plain values. */
export async function storeNotes(host: Devhost, notes: Partial<Note>[]): Promise<void> {
  for (const [i, note] of notes.entries()) {
    const at = note.created_at ?? new Date(Date.UTC(2026, 0, 1) - i * 60_000).toISOString();
    await host.exec(INSERT_ROW, [
      note.id ?? `note-${i}`,
      note.title ?? `Note ${i}`,
      note.content ?? `content ${i}`,
      JSON.stringify(note.tags ?? []),
      JSON.stringify(note.entities ?? []),
      JSON.stringify(note.connections ?? []),
      note.summary ?? "",
      "text",
      "",
      at,
      note.updated_at ?? at,
    ]);
  }
}

/** For a test that walks a whole view as a user does, on a machine busy with other suites. */
export const LONG_TEST_MS = 60_000;
