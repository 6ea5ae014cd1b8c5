// The application frame in the real engine: the first start, the six views, the theme
// from settings.json, and the reload key.
import { describe, expect, it } from "vitest";
import { DEFAULT_SETTINGS } from "../stores/app";
import { WELCOME_ROW } from "../tests/welcome";
import { startApp, VIEW_LABELS, waitFor, type App } from "./app";
import { CONTROL_KEY, ENTER_KEY } from "./webdriver";

const DB = "sqlite:quorvanel.db";
const countNotes = async (app: App) => (await app.sql<{ n: number }>("SELECT count(*) AS n FROM notes"))[0]?.n ?? 0;

/** The welcome note's row, once the page has stored it. */
async function welcomeRows(app: App) {
  await waitFor("the welcome note in quorvanel.db", async () => (await countNotes(app).catch(() => 0)) > 0);
  return app.sql("SELECT title, content, tags, entities, connections, summary, source, image FROM notes");
}

/**
 * The count of notes stays `n` for a while after the page is shown: room for a second
 * welcome note to appear if the page wrongly made one.
 */
async function expectSteadyCount(app: App, n: number) {
  const until = Date.now() + 2_000;
  while (Date.now() < until) {
    expect(await countNotes(app)).toBe(n);
    await new Promise((done) => setTimeout(done, 250));
  }
}

const bodyColours = (app: App) =>
  app.run<string[]>("const s = getComputedStyle(document.body); return [s.backgroundColor, s.color]");

describe("application frame in the real engine", () => {
  it("shows the sidebar with its six views, Capture and Settings, and stores the welcome note once", async () => {
    const app = await startApp();
    expect(await app.run("return [...document.querySelectorAll('nav button')].map((b) => b.textContent.trim())")).toEqual([
      ...VIEW_LABELS,
    ]);
    expect(
      await app.run("return [...document.querySelectorAll('aside button')].slice(-2).map((b) => b.textContent.trim())"),
    ).toEqual(["Capture", "Settings"]);
    expect(await welcomeRows(app)).toEqual([WELCOME_ROW]);
    await expectSteadyCount(app, 1);
    // A second start on the same folders finds the note and adds none.
    await app.restart();
    await expectSteadyCount(app, 1);
    expect(await app.problems()).toEqual([]);
  });

  it("opens each of the six views through the sidebar, and the page stays free of errors", async () => {
    const app = await startApp();
    for (const label of [...VIEW_LABELS.slice(1), VIEW_LABELS[0]]) {
      // Back to the dashboard by its text, as the walks click buttons of the views.
      if (label === "Dashboard") await app.clickText(label);
      else await app.openView(label);
      await waitFor(`${label} to be the active entry`, () =>
        app.run<boolean>(
          `return [...document.querySelectorAll("nav button")].find((b) => b.textContent.trim() === arguments[0])
             .classList.contains("bg-secondary")`,
          label,
        ),
      );
      expect(await app.text()).not.toContain("View crashed");
    }
    // Typing reaches a field as the keyboard does, key by key (a field of the walk's own).
    // The driver types no character outside the Basic Multilingual Plane and no "\n":
    // a line break is the Enter key.
    await app.run("const field = document.createElement('textarea'); field.id = 'walk-field'; document.body.append(field)");
    await app.type("#walk-field", "typed first");
    await app.type("#walk-field", `Grüße, ✓${ENTER_KEY}line two`, { clear: true });
    expect(await app.run("return document.getElementById('walk-field').value")).toBe("Grüße, ✓\nline two");
    expect(await app.problems()).toEqual([]);
  });

  it("opens every view after a query in Notes has hidden a card", async () => {
    const app = await startApp();
    await welcomeRows(app);
    for (const id of ["seeded-1", "seeded-2"]) {
      const at = new Date().toISOString();
      const insert = "INSERT INTO notes (id, title, content, created_at, updated_at) VALUES ($1, $2, $3, $4, $4)";
      expect(await app.invoke("plugin:sql|execute", { db: DB, query: insert, values: [id, id, "seeded", at] })).toMatchObject({ ok: true });
    }
    await app.reload();
    await app.openView("Notes");
    const cards = () => app.run<number>("return document.querySelectorAll('[data-note-id]').length");
    await waitFor("three cards", async () => (await cards()) === 3);
    await app.type('input[placeholder="Search notes..."]', "seeded-1");
    await waitFor("the query to hide cards", async () => (await cards()) === 1);
    for (const label of VIEW_LABELS) await app.openView(label);
    expect(await app.problems()).toEqual([]);
  });

  it("shows the light palette saved in settings.json, and Ctrl+R reloads the page keeping the data", async () => {
    const app = await startApp({ settings: { ...DEFAULT_SETTINGS, theme: "light" } });
    await waitFor("the light class", () => app.run<boolean>("return document.documentElement.classList.contains('light')"));
    // The foreground is hsl(0 0% 10%), 25.5 per channel: WebKit rounds it down, Chromium up.
    expect(await bodyColours(app)).toEqual(["rgb(247, 247, 247)", "rgb(25, 25, 25)"]);
    await welcomeRows(app);

    // A mark on the page that only this load of it carries.
    await app.run("document.documentElement.dataset.walkMark = 'before reload'");
    await app.pressKeys([CONTROL_KEY, "r"]);
    await waitFor("the page to reload", () => app.run<boolean>("return !document.documentElement.dataset.walkMark"));
    await app.ready();
    await waitFor("the light class after the reload", () =>
      app.run<boolean>("return document.documentElement.classList.contains('light')"),
    );
    await expectSteadyCount(app, 1);
    expect(await app.problems()).toEqual([]);
  });
});
