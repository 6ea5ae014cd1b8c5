// One browser per test file and, per test, a fresh development host with a page on it;
// both are closed after each test. Also the small reads the view tests share.
import { afterAll, afterEach, beforeAll, expect } from "vitest";
import type { Browser, Page } from "playwright-core";
import { startDevhost, type Devhost, type DevhostOptions } from "../tests/devhost";
import type { Note } from "../stores/types";
import { launchChromium, openPage, type PageOptions, type TestPage } from "./browser";

export interface Session {
  host: Devhost;
  page: Page;
}

export interface StartOptions extends PageOptions {
  /** Runs against the host before the page loads (rows to read, triggers). */
  setup?: (host: Devhost) => Promise<void>;
  prepare?: DevhostOptions["prepare"];
  /** Runs on the page before it loads (a fixed clock, listeners). */
  beforeLoad?: (page: Page) => Promise<void> | void;
}

/** Registers the file's hooks; the returned function starts one test's host and page. */
export function browserSession(): (options?: StartOptions) => Promise<Session> {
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
    host = await startDevhost({ prepare: options.prepare });
    await options.setup?.(host);
    opened = await openPage(browser!, host, options);
    await options.beforeLoad?.(opened.page);
    await opened.page.goto(host.url);
    return { host, page: opened.page };
  };
}

// The page works at its own pace on a loaded machine: wait generously for what must come.
export const eventually = <T>(read: () => T | Promise<T>) => expect.poll(read, { timeout: 15_000, interval: 100 });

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
