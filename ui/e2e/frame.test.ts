// The application frame in Chromium against the real development host: real SQLite,
// real settings.json in a temporary data folder.
import { afterAll, afterEach, beforeAll, describe, expect, it } from "vitest";
import { readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import type { Browser, Page, Response } from "playwright-core";
import { DEVHOST_BINARY, haveDevhost, refuseTrigger, startDevhost, type Devhost } from "../tests/devhost";
import { DEFAULT_SETTINGS } from "../stores/app";
import { WELCOME_ROW } from "../tests/welcome-row";
import { frameCall, launchChromium, openPage, type PageOptions, type TestPage } from "./browser";

if (!haveDevhost) console.warn(`browser tests skipped: no development host at ${DEVHOST_BINARY}`);

let browser: Browser | null = null;
let host: Devhost | null = null;
let opened: TestPage | null = null;

beforeAll(async () => {
  if (haveDevhost) browser = await launchChromium();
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

interface Start extends PageOptions {
  settings?: Record<string, unknown>;
}

async function start(options: Start = {}): Promise<{ host: Devhost; page: Page }> {
  host = await startDevhost({
    prepare: (dataDir) => {
      if (options.settings) writeFileSync(join(dataDir, "settings.json"), JSON.stringify({ settings: options.settings }));
    },
  });
  opened = await openPage(browser!, host, options);
  return { host, page: opened.page };
}

/** Resolves with the answer to the page's next read of all notes. */
function nextNotesRead(page: Page): Promise<Response> {
  return page.waitForResponse(
    (r) => r.url().endsWith("/__bridge") && (r.request().postData() ?? "").includes("SELECT * FROM notes"),
  );
}

// The page works at its own pace on a loaded machine: wait generously for what must come.
const eventually = <T>(read: () => T | Promise<T>) => expect.poll(read, { timeout: 15_000, interval: 100 });

const countNotes = async (host: Devhost) => (await host.sql<{ n: number }>("SELECT count(*) AS n FROM notes"))[0].n;
const rootHasLight = (page: Page) => page.evaluate(() => document.documentElement.classList.contains("light"));
const bodyColours = (page: Page) =>
  page.evaluate(() => {
    const style = getComputedStyle(document.body);
    return [style.backgroundColor, style.color];
  });

describe.skipIf(!haveDevhost)("application frame", () => {
  it("stores exactly one welcome note on a first start and none on a reload with notes", async () => {
    const { host, page } = await start();
    await page.goto(host.url);
    await eventually(() => countNotes(host)).toBe(1);
    const [row] = await host.sql<Record<string, string>>("SELECT * FROM notes");
    expect(row).toMatchObject(WELCOME_ROW);
    expect(row.created_at).toMatch(/^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z$/);
    expect(row.updated_at).toMatch(/^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z$/);

    const read = nextNotesRead(page);
    await page.reload();
    expect(await (await read).json()).toMatchObject({ ok: true, value: [{ id: row.id }] });
    // The welcome decision follows the first read within a few tasks; give it a moment.
    await page.evaluate(() => new Promise((done) => setTimeout(done, 500)));
    expect(await countNotes(host)).toBe(1);
  });

  it("applies a saved light theme and writes the settings back merged with the defaults", async () => {
    const { host, page } = await start({ settings: { theme: "light" } });
    await page.goto(host.url);
    await eventually(() => rootHasLight(page)).toBe(true);
    expect(await bodyColours(page)).toEqual(["rgb(247, 247, 247)", "rgb(26, 26, 26)"]);
    expect(await page.evaluate(() => document.documentElement.classList.contains("dark"))).toBe(true);
    const saved = () => JSON.parse(readFileSync(join(host.dataDir, "settings.json"), "utf8")).settings;
    await eventually(saved).toEqual({ ...DEFAULT_SETTINGS, theme: "light" });
  });

  it("follows the system colour scheme while the theme is system", async () => {
    const { host, page } = await start({ settings: { theme: "system" }, colorScheme: "light" });
    await page.goto(host.url);
    await eventually(() => rootHasLight(page)).toBe(true);
    await page.emulateMedia({ colorScheme: "dark" });
    await eventually(() => rootHasLight(page)).toBe(false);
    expect(await bodyColours(page)).toEqual(["rgb(10, 10, 10)", "rgb(230, 230, 230)"]);
    await page.emulateMedia({ colorScheme: "light" });
    await eventually(() => rootHasLight(page)).toBe(true);
  });

  it("picks up a row inserted behind its back at the next 15 s re-read", async () => {
    const { host, page } = await start({ clock: true });
    await page.goto(host.url);
    await eventually(() => countNotes(host)).toBe(1);
    await host.exec(
      "INSERT INTO notes (id, title, content, created_at, updated_at) VALUES ($1, $2, $3, $4, $5)",
      ["behind", "Behind the UI", "inserted elsewhere", "2099-01-01T00:00:00.000Z", "2099-01-01T00:00:00.000Z"],
    );
    const read = nextNotesRead(page);
    await page.clock.fastForward(15_000);
    const answer = await (await read).json();
    expect(answer.value.map((n: { id: string }) => n.id)[0]).toBe("behind");
  });

  it("reports a refused capture as not saved, and a stored one as captured", async () => {
    const { host, page } = await start();
    await page.goto(host.url);
    await eventually(() => countNotes(host)).toBe(1);
    await host.exec(refuseTrigger("notes", "INSERT"));

    await frameCall(page, "capture", "onSave", ["a thought", null, null, null]);
    const failure = page.getByRole("status");
    await eventually(() => failure.textContent()).toBe("Could not save the note");
    expect(await failure.evaluate((e) => getComputedStyle(e).color)).toBe("rgb(173, 31, 31)");
    expect(await countNotes(host)).toBe(1);

    await host.exec("DROP TRIGGER refuse_notes_insert");
    await frameCall(page, "capture", "onSave", ["a thought", null, null, null]);
    await eventually(() => page.getByRole("status").textContent()).toBe("Note captured!");
    expect(await host.sql("SELECT title, source FROM notes WHERE content = 'a thought'")).toEqual([
      { title: "a thought", source: "text" },
    ]);
  });

  it("keeps the editor open when saving a new note fails, and closes it once stored", async () => {
    const { host, page } = await start();
    await page.goto(host.url);
    await eventually(() => countNotes(host)).toBe(1);
    await host.exec(refuseTrigger("notes", "INSERT"));
    await frameCall(page, "dashboard", "onNewNote");
    await eventually(() => frameCall(page, "editor", "open")).toBe(true);

    const at = new Date().toISOString();
    const draft = { id: "draft", title: "Draft", content: "my text", tags: [], entities: [], connections: [], summary: "", source: "text", created_at: at, updated_at: at };
    await frameCall(page, "editor", "onSave", [draft]);
    await eventually(() => page.getByRole("status").textContent()).toBe("Could not save the note");
    expect(await frameCall(page, "editor", "open")).toBe(true);

    await host.exec("DROP TRIGGER refuse_notes_insert");
    await frameCall(page, "editor", "onSave", [draft]);
    await eventually(() => page.getByRole("status").textContent()).toBe("Note created!");
    expect(await frameCall(page, "editor", "open")).toBe(false);
    expect(await countNotes(host)).toBe(2);
  });
});
