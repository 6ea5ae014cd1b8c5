// The application frame in Chromium against the real development host: real SQLite,
// real settings.json in a temporary data folder.
import { describe, expect, it } from "vitest";
import { mkdirSync, readFileSync } from "node:fs";
import { join } from "node:path";
import type { Page, Response } from "playwright-core";
import { refuseTrigger, skipWithoutDevhost } from "../tests/devhost";
import { DEFAULT_SETTINGS } from "../stores/app";
import { VIEW_HEADINGS } from "../tests/view-headings";
import { WELCOME_ROW } from "../tests/welcome";
import { eventually, frameCall, openView, stepUntil, toastShown } from "./browser";
import { appSessions, countNotes, storeNotes } from "./session";

const skip = skipWithoutDevhost("browser tests of the application frame");

const start = appSessions();

/** Resolves with the answer to the page's next read of all notes. */
function nextNotesRead(page: Page): Promise<Response> {
  return page.waitForResponse(
    (r) => r.url().endsWith("/__bridge") && (r.request().postData() ?? "").includes("SELECT * FROM notes"),
  );
}

/** The texts of the page's own console errors, as they come. */
function consoleErrors(page: Page): string[] {
  const texts: string[] = [];
  page.on("console", (message) => {
    // The page's web-font request, aborted here, reports itself too.
    if (message.type() === "error" && !message.text().startsWith("Failed to load resource")) texts.push(message.text());
  });
  return texts;
}

const rootHasLight = (page: Page) => page.evaluate(() => document.documentElement.classList.contains("light"));
const bodyColours = (page: Page) =>
  page.evaluate(() => {
    const style = getComputedStyle(document.body);
    return [style.backgroundColor, style.color];
  });

describe.skipIf(skip)("application frame", () => {
  it("stores exactly one welcome note on a first start and none on a reload with notes", async () => {
    const { host, page } = await start();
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
    await eventually(() => rootHasLight(page)).toBe(true);
    expect(await bodyColours(page)).toEqual(["rgb(247, 247, 247)", "rgb(26, 26, 26)"]);
    expect(await page.evaluate(() => document.documentElement.classList.contains("dark"))).toBe(true);
    const saved = () => JSON.parse(readFileSync(join(host.dataDir, "settings.json"), "utf8")).settings;
    await eventually(saved).toEqual({ ...DEFAULT_SETTINGS, theme: "light" });
  });

  it("follows the system colour scheme while the theme is system", async () => {
    const { page } = await start({ settings: { theme: "system" }, colorScheme: "light" });
    await eventually(() => rootHasLight(page)).toBe(true);
    await page.emulateMedia({ colorScheme: "dark" });
    await eventually(() => rootHasLight(page)).toBe(false);
    expect(await bodyColours(page)).toEqual(["rgb(10, 10, 10)", "rgb(230, 230, 230)"]);
    await page.emulateMedia({ colorScheme: "light" });
    await eventually(() => rootHasLight(page)).toBe(true);
  });

  it("picks up a row inserted behind its back at the next 15 s re-read", async () => {
    const { host, page } = await start({ clock: true });
    await eventually(() => countNotes(host)).toBe(1);
    await host.exec(
      "INSERT INTO notes (id, title, content, created_at, updated_at) VALUES ($1, $2, $3, $4, $5)",
      ["behind", "Behind the UI", "inserted elsewhere", "2099-01-01T00:00:00.000Z", "2099-01-01T00:00:00.000Z"],
    );
    await openView(page, "Notes");
    const cards = () => page.locator("[data-note-id]").evaluateAll((es) => es.map((e) => e.getAttribute("data-note-id")));
    await eventually(cards).toHaveLength(1);
    await page.clock.fastForward(15_000);
    await eventually(cards).toEqual(["behind", expect.any(String)]);
    expect(await page.locator('[data-note-id="behind"] h3').textContent()).toBe("Behind the UI");
  });

  it("reports a refused capture as not saved, and a stored one as captured", async () => {
    const { host, page } = await start();
    await eventually(() => countNotes(host)).toBe(1);
    await host.exec(refuseTrigger("notes", "INSERT"));

    await page.getByRole("button", { name: "Capture", exact: true }).click();
    const capture = page.getByRole("dialog", { name: "Quick Capture" });
    await capture.getByPlaceholder("What's on your mind?").fill("a thought");
    const refused = toastShown(page, "Could not save the note");
    await capture.getByRole("button", { name: "Save" }).click();
    await refused;
    expect(await page.getByRole("status").evaluate((e) => getComputedStyle(e).color)).toBe("rgb(173, 31, 31)");
    expect(await countNotes(host)).toBe(1);

    // The refused capture is shown again, so saving it once more needs no retyping.
    await host.exec("DROP TRIGGER refuse_notes_insert");
    const captured = toastShown(page, "Note captured!");
    await capture.getByRole("button", { name: "Save" }).click();
    await captured;
    expect(await host.sql("SELECT title, source FROM notes WHERE content = 'a thought'")).toEqual([
      { title: "a thought", source: "text" },
    ]);
  });

  it("keeps the editor open when saving a new note fails, and closes it once stored", async () => {
    const { host, page } = await start();
    await eventually(() => countNotes(host)).toBe(1);
    await host.exec(refuseTrigger("notes", "INSERT"));
    await page.getByRole("button", { name: "New Note" }).click();
    const editor = page.getByRole("dialog", { name: "New Note" });
    await eventually(() => editor.isVisible()).toBe(true);

    await editor.getByPlaceholder("Note title...").fill("Draft");
    await editor.getByPlaceholder("Start writing your thoughts...").fill("my text");
    const refused = toastShown(page, "Could not save the note");
    await editor.getByRole("button", { name: "Save" }).click();
    await refused;
    expect(await editor.isVisible()).toBe(true);

    await host.exec("DROP TRIGGER refuse_notes_insert");
    const created = toastShown(page, "Note created!");
    await editor.getByRole("button", { name: "Save" }).click();
    await created;
    await eventually(() => editor.isVisible()).toBe(false);
    expect(await countNotes(host)).toBe(2);
  });

  it("adds no welcome note when the first read of the notes fails", async () => {
    // A folder where the database belongs: every read and write fails, each logged.
    const { host, page } = await start({
      clock: true,
      load: false,
      prepare: (dataDir) => mkdirSync(join(dataDir, "quorvanel.db")),
    });
    const errors = consoleErrors(page);
    const loadFailures = () => errors.filter((text) => text.startsWith("Failed to load notes:")).length;
    await page.goto(host.url);
    await eventually(loadFailures).toBe(1);
    // By the next read the frame has long decided about the welcome note.
    await page.clock.fastForward(15_000);
    await eventually(loadFailures).toBe(2);
    expect(errors.filter((text) => text.startsWith("Failed to add note:"))).toEqual([]);
  });

  it("reads the notes beside a row whose lists are damaged, logs that row once, and adds no welcome note", async () => {
    const { host, page } = await start({ clock: true, load: false });
    const insert = "INSERT INTO notes (id, title, content, tags, created_at, updated_at) VALUES ($1, $2, $3, $4, $5, $6)";
    await host.exec(insert, ["good", "Good", "fine", '["t"]', "2026-01-02T00:00:00.000Z", "2026-01-02T00:00:00.000Z"]);
    await host.exec(insert, ["bad", "Bad", "damaged", "not json", "2026-01-01T00:00:00.000Z", "2026-01-01T00:00:00.000Z"]);
    const errors = consoleErrors(page);
    const first = nextNotesRead(page);
    await page.goto(host.url);
    await first;
    const second = nextNotesRead(page);
    await page.clock.fastForward(15_000);
    await second;
    await eventually(() => errors).toEqual(["Note lists that are not JSON lists of texts, read without what is not text: bad (tags)"]);
    expect(await countNotes(host)).toBe(2);
  });

  it("opens every view beside rows whose lists hold elements that are not texts, each row logged once", async () => {
    const { host, page } = await start({ load: false });
    const insert =
      "INSERT INTO notes (id, title, content, tags, entities, connections, created_at, updated_at) VALUES ($1, $2, $3, $4, $5, $6, $7, $7)";
    const rows = [
      ["objects", "Objects", "odd tags", '["kept",{"a":2}]', "[]", "[]"],
      ["nulls", "Nulls", "odd entities", "[]", "[null]", "[]"],
      ["numbers", "Numbers", "odd connections", "[]", "[]", "[7]"],
    ];
    for (const [i, row] of rows.entries()) await host.exec(insert, [...row, `2026-01-0${i + 1}T00:00:00.000Z`]);
    const errors = consoleErrors(page);
    await page.goto(host.url);
    const crashed = page.getByText("View crashed");
    await page.getByRole("heading", { name: "Dashboard", exact: true }).waitFor();
    await page.getByText("Objects").first().waitFor();
    expect(await crashed.count()).toBe(0);
    await openView(page, "Notes");
    await eventually(() => page.locator("[data-note-id]").count()).toBe(3);
    await openView(page, "Search");
    // A query every row matches: both rules read every list, and no card is hidden.
    await page.getByPlaceholder("Search your second brain... (Ctrl+K)").fill("o");
    await page.getByTestId("search-results").waitFor();
    await eventually(() => page.locator("[data-note-id]").count()).toBe(3);
    expect(await crashed.count()).toBe(0);
    await openView(page, "Graph");
    await page.locator(".react-flow__node").first().waitFor();
    expect(await crashed.count()).toBe(0);
    const logged = (id: string, columns: string) =>
      `Note lists that are not JSON lists of texts, read without what is not text: ${id} (${columns})`;
    expect(errors).toEqual([logged("numbers", "connections"), logged("nulls", "entities"), logged("objects", "tags")]);
  });

  it("shows a view chosen again while it still fades out afresh, once its outgoing instance has gone", async () => {
    const { page } = await start({ clock: true });
    await openView(page, "Notes");
    const listMode = page.getByRole("button", { name: "List", exact: true });
    await listMode.click();
    expect(await listMode.getAttribute("aria-pressed")).toBe("true");
    const outgoing = (await page.locator("main > *").elementHandle())!;

    await page.clock.pauseAt((await page.evaluate(() => Date.now())) + 1000);
    await openView(page, "Dashboard");
    await page.clock.runFor(50);
    await openView(page, "Notes");
    await stepUntil(page, () => outgoing.evaluate((e) => !e.isConnected));
    await stepUntil(page, async () => (await page.getByRole("heading", { name: "Notes", exact: true }).count()) === 1);
    expect(await page.locator("main > *").count()).toBe(1);
    expect(await listMode.getAttribute("aria-pressed")).toBe("false");
  });

  it.each([
    ["a query hides a card", (page: Page) => page.getByPlaceholder("Search notes...").fill("Note 1")],
    ["a card is deleted", (page: Page) => page.locator('[data-note-id="note-0"]').getByRole("button", { name: "Delete" }).click()],
  ])("opens every view after %s in Notes", async (_, hide) => {
    const { page } = await start({ setup: (host) => storeNotes(host, [{}, {}, {}]) });
    await openView(page, "Notes");
    await eventually(() => page.locator("[data-note-id]").count()).toBe(3);
    await hide(page);
    await eventually(() => page.locator("[data-note-id]").count()).toBeLessThan(3);
    for (const [label, heading] of VIEW_HEADINGS) {
      await openView(page, label);
      await eventually(() => page.locator("main h1").first().textContent()).toBe(heading);
      await eventually(() => page.locator("main > *").evaluateAll((es) => es.map((e) => getComputedStyle(e).opacity))).toEqual(["1"]);
    }
  });

  it("gives the sidebar's full width to Capture and not to Settings", async () => {
    const { page } = await start();
    const sidebar = page.locator("aside");
    const box = async (name: string) => (await sidebar.getByRole("button", { name, exact: true }).boundingBox())!;
    await sidebar.getByRole("button", { name: "Settings", exact: true }).waitFor();
    const [entry, capture, settings] = [await box("Dashboard"), await box("Capture"), await box("Settings")];
    expect(capture.width).toBe(entry.width);
    expect(settings.x).toBe(capture.x);
    expect(settings.width).toBeLessThan(capture.width);
  });

  it("lets a toast that replaces another within its time enter afresh, rising into place", async () => {
    const { host, page } = await start();
    await eventually(() => countNotes(host)).toBe(1);
    await frameCall(page, "capture", "onSave", ["one thought", null, null, null]);
    await eventually(() => page.getByRole("status").textContent()).toBe("Note captured!");
    const firstToast = await page.getByRole("status").elementHandle();
    // How each new toast starts out, seen as it is added to the page.
    await page.evaluate(() => {
      const starts: string[] = [];
      (window as unknown as { toastStarts: string[] }).toastStarts = starts;
      new MutationObserver((changes) => {
        for (const change of changes)
          for (const node of change.addedNodes) {
            if (!(node instanceof HTMLElement)) continue;
            const toast = node.matches("[role=status]") ? node : node.querySelector<HTMLElement>("[role=status]");
            if (toast) starts.push(`${toast.style.opacity} ${toast.style.transform}`);
          }
      }).observe(document.body, { childList: true, subtree: true });
    });
    await frameCall(page, "capture", "onSave", ["another thought", null, null, null]);
    await eventually(() => firstToast!.evaluate((e) => e.isConnected)).toBe(false);
    expect(await page.getByRole("status").textContent()).toBe("Note captured!");
    expect(await page.evaluate(() => (window as unknown as { toastStarts: string[] }).toastStarts)).toEqual([
      "0 translateY(20px)",
    ]);
  });
});
