// Journeys: a user's afternoon in the real program, crossing the views on a notebook of a
// few hundred notes, in both themes. Every step of interest keeps a screenshot under
// REPORT_DIR/journeys/ and checks the page is free of errors and crash panels.
import { describe, expect, it } from "vitest";
import { readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { SETTINGS_FILE, SETTINGS_KEY } from "../stores/app";
import type { NoteRow } from "../stores/notes";
import { GRAPH_POSITIONS_FILE, GRAPH_POSITIONS_KEY } from "../graph/positions";
import { analysisReply, startFakeModel } from "../tests/fake-model";
import { skipWithoutRoot, SmallDisk } from "../tests/small-disk";
import { sqlText, VIEW_LABELS, waitFor, xpathText, type App } from "./app";
import { near, nodeDrawn, nodeSelector, placeOnCanvas, storedPlaces, type XY } from "./graph-canvas";
import { JOURNEY_TIMEOUT_MS, startJourney, THEMES } from "./journey";
import { NOTEBOOK, NOTEBOOK_SIZE, URL_TITLE } from "./notebook";
import { BACKSPACE_KEY, END_KEY, ENTER_KEY } from "./webdriver";

const noRoot = skipWithoutRoot("the full-disk journey");

const card = (id: string) => `[data-note-id="${id}"]`;
const cardCount = (app: App) => app.run<number>("return document.querySelectorAll('[data-note-id]').length");
const rowsWith = (app: App, where: string) => app.sql<NoteRow>(`SELECT * FROM notes WHERE ${where}`);

/** The seeded notes the notes list's rule matches for `query` (title, content, tags, entities). */
const seededMatches = (query: string) =>
  NOTEBOOK.filter((n) => [n.title, n.content, ...n.tags, ...n.entities].some((t) => t.toLowerCase().includes(query)));

// A seeded note's node, other than arguments[0], that nothing covers at its middle: its id and that point.
const UNCOVERED_NOTE_NODE = `
for (const node of document.querySelectorAll('.react-flow__node[data-id^="note-seed-"]')) {
  if (node.dataset.id === arguments[0]) continue;
  const r = node.getBoundingClientRect();
  const x = r.left + r.width / 2, y = r.top + r.height / 2;
  if (r.width > 0 && document.elementFromPoint(x, y)?.closest(".react-flow__node") === node) return { id: node.dataset.id, x, y };
}
return null;
`;

// What the page logs while the notebook cannot be read and while the disk is full.
const UNREAD_LOGS = [/^console\.error: Failed to load (notes|todos|sessions):/];
const FULL_DISK_LOGS = [...UNREAD_LOGS, /^console\.error: Failed to add todo:/];
const alertSaying = (start: string) => `//*[@role="alert"][starts-with(normalize-space(.), ${xpathText(start)})]`;
const TOAST = '[role="status"]';

describe.each(THEMES)("journeys in the %s theme", (theme) => {
  // Needs root: the data folder is a small disk of its own.
  it.skipIf(noRoot)("starts on a full disk, says the notebook cannot be read, comes back without a reload, and keeps what a full disk refuses", async () => {
    let disk = null as SmallDisk | null;
    const { app, step } = await startJourney("full-disk", theme, {
      // The disk is mounted over the folder, which already holds the journey's settings.
      prepare: (folders) => {
        const settings = readFileSync(join(folders.appData, SETTINGS_FILE));
        disk = SmallDisk.mount(folders.appData, "32m");
        writeFileSync(join(folders.appData, SETTINGS_FILE), settings);
      },
    });
    try {
      // The notebook closed whole, its write-ahead files gone with it, and no room left:
      // the next open has to make them, and cannot.
      await app.restart(async () => {
        await app.sql("PRAGMA wal_checkpoint(TRUNCATE)");
        disk!.fill();
      });
      const unread = await app.find("xpath", alertSaying("Could not read the notebook: "), 45_000);
      expect(await app.run<string>("return arguments[0].textContent", unread)).not.toMatch(/notebook: $/);
      expect(await app.text()).toContain("— notes · — connections");
      expect(await app.text()).not.toContain("No notes yet");
      await step("full-disk-dashboard", UNREAD_LOGS);
      await app.openView("Notes");
      await app.find("xpath", alertSaying("Could not read the notebook: "));
      expect(await app.text()).toContain("— total thoughts");
      await step("full-disk-notes", UNREAD_LOGS);
      await app.openView("Graph");
      await app.find("xpath", alertSaying("Could not read the notebook: "));
      // The header's three counts, beside its Connect button.
      const counts = await app.run<string[]>(
        "const row = [...document.querySelectorAll('button')].find((b) => b.textContent.trim() === 'Connect').parentElement;" +
          "return [...row.querySelectorAll(':scope > .rounded-full')].map((e) => e.textContent.trim())",
      );
      expect(counts).toEqual(["—", "—", "—"]);
      await step("full-disk-graph", UNREAD_LOGS);
      await app.openView("Notes");

      // Space again: the next re-read opens the notebook, in this same page.
      await app.run("document.documentElement.dataset.walkSamePage = '1'");
      disk!.free();
      await waitFor("the notes back", async () => (await app.text()).includes(`${NOTEBOOK_SIZE + 1} total thoughts`), 45_000);
      expect(await app.run<string>("return document.documentElement.dataset.walkSamePage ?? ''")).toBe("1");
      await waitFor("the first cards", async () => (await cardCount(app)) > 0);
      await step("space-freed-notes", UNREAD_LOGS);
      await app.openView("Dashboard");
      await waitFor("the task list read", async () => (await app.text()).includes("No tasks yet"));
      expect(await app.text()).toContain(`${NOTEBOOK_SIZE + 1} notes`);
      await step("space-freed-dashboard", UNREAD_LOGS);

      // Full again: the theme changes on screen, and the user is told it was not stored.
      disk!.fill();
      const other = theme === "dark" ? "light" : "dark";
      await app.clickText("Settings");
      await app.find("css selector", '[role="dialog"]');
      await app.clickText(other === "dark" ? "Dark" : "Light");
      const told = await waitFor("the toast telling the theme was not stored", async () => {
        const text = await app.toast();
        return text.startsWith("Could not store the setting: ") ? text : "";
      });
      expect(told).toContain("No space left on device");
      expect(await app.run<string>(`return document.querySelector(arguments[0]).className`, TOAST)).toContain("text-destructive");
      expect(await app.run<boolean>("return document.documentElement.classList.contains('light')")).toBe(other === "light");
      await step("theme-not-stored", FULL_DISK_LOGS);
      // Back to the journey's theme: the same failure again is not told twice.
      await waitFor("the toast gone", () => app.run<boolean>(`return !document.querySelector(arguments[0])`, TOAST));
      await app.clickText(theme === "dark" ? "Dark" : "Light");
      await new Promise((done) => setTimeout(done, 2_000));
      expect(await app.run<boolean>(`return !document.querySelector(arguments[0])`, TOAST)).toBe(true);
      await app.session.click(await app.find("css selector", '[role="dialog"] button[aria-label="Close"]'));
      await app.noDialog();

      // A task typed on a full disk stays in its field, with the failure said.
      const task = "Buy stamps for the letters";
      await app.type('input[placeholder="Add a task..."]', `${task}${ENTER_KEY}`);
      await app.find("xpath", alertSaying("Could not save the task"));
      expect(await app.run<string>(`return document.querySelector('input[placeholder="Add a task..."]').value`)).toBe(task);
      expect(await app.sql(`SELECT id FROM todos WHERE text = ${sqlText(task)}`)).toEqual([]);
      await step("task-kept", FULL_DISK_LOGS);
    } finally {
      disk?.unmount();
    }
  }, JOURNEY_TIMEOUT_MS);

  it("filters the notes, then opens every view from the sidebar", async () => {
    const { app, step } = await startJourney("filter-then-every-view", theme);
    await app.openView("Notes");
    await waitFor("the first cards", async () => (await cardCount(app)) > 0);
    await step("notes");

    // A query that hides most cards: only the garden notes stay.
    await app.type('input[placeholder="Search notes..."]', "garden");
    const matches = seededMatches("garden").length;
    expect(matches).toBeLessThan(40);
    await waitFor("the cards of the garden notes alone", async () => (await cardCount(app)) === matches);
    await step("notes-filtered");

    for (const label of [...VIEW_LABELS.filter((l) => l !== "Notes"), "Notes" as const]) {
      await app.openView(label);
      await step(`${label}-after-filter`);
    }
  }, JOURNEY_TIMEOUT_MS);

  it("deletes the note with a URL for a title from its card, then goes to the dashboard and back", async () => {
    const { app, step } = await startJourney("delete-from-card", theme);
    await app.openView("Notes");
    const urlCard = card("seed-url");
    await app.hover(`${urlCard} h3`);
    const remove = await app.find("css selector", `${urlCard} button[aria-label="Delete"]`);
    await waitFor("the card's Delete shown under the pointer", () =>
      app.run<boolean>("return getComputedStyle(arguments[0]).opacity === '1'", remove),
    );
    await step("url-card-pointed-at");

    await app.session.click(remove);
    await waitFor("the note gone from quorvanel.db", async () => (await rowsWith(app, "id = 'seed-url'")).length === 0);
    await waitFor("the card gone", () => app.run<boolean>("return !document.querySelector(arguments[0])", urlCard));
    expect(await rowsWith(app, "1")).toHaveLength(NOTEBOOK_SIZE);
    await step("url-card-deleted");

    await app.openView("Dashboard");
    expect(await app.text()).toContain(`${NOTEBOOK_SIZE} notes`);
    expect(await app.text()).not.toContain(URL_TITLE);
    await step("dashboard");
    await app.openView("Notes");
    expect(await app.text()).toContain(`${NOTEBOOK_SIZE} total thoughts`);
    await step("notes-again");
  }, JOURNEY_TIMEOUT_MS);

  it("captures a thought, analyses and saves it, finds it by search, opens, edits and deletes it", async () => {
    const thought = "Sketch the roadmap with Ana: milestones first";
    const model = await startFakeModel((request) =>
      request.path === "/api/tags"
        ? { body: { models: [] } }
        : analysisReply({ summary: "A first roadmap sketch.", tags: ["planning", "Roadmap"], entities: ["Ana"], connections: ["Roadmap draft"] }),
    );
    try {
      const { app, step } = await startJourney("capture-to-delete", theme, { settings: { ollamaEndpoint: model.endpoint } });
      await app.clickText("Capture");
      await app.type('[role="dialog"] textarea', thought);
      await app.clickText("AI Analyze");
      await waitFor("the summary", async () => (await app.text()).includes("A first roadmap sketch."));
      await step("capture-analysed");
      await app.clickText("Save");
      await app.toastSays("Note captured!");
      await app.noDialog();
      const [captured] = await waitFor("the captured note in quorvanel.db", async () => {
        const rows = await rowsWith(app, `content = ${sqlText(thought)}`);
        return rows.length ? rows : null;
      });
      expect(captured).toMatchObject({ title: thought, summary: "A first roadmap sketch.", tags: '["planning","Roadmap"]', source: "text" });
      await step("captured");

      // Found by search: the newest of the notes about the roadmap, first in the drop-down.
      await app.openView("Search");
      const searchField = 'input[placeholder^="Search your second brain"]';
      await app.type(searchField, "roadmap");
      const firstRow = await app.find("css selector", '[data-testid="search-results"] button');
      expect(await app.run("return arguments[0].querySelector('p').textContent", firstRow)).toBe(thought);
      await step("search-dropdown");
      await app.session.click(firstRow);
      await waitFor("the editor on the note", () =>
        app.run<boolean>(`return document.querySelector('[role="dialog"] input')?.value === arguments[0]`, thought),
      );
      // What is typed now goes to the editor, not into the search query.
      expect(await app.run<string>("return document.activeElement?.getAttribute('placeholder') ?? ''")).not.toMatch(
        /^Search your second brain/,
      );
      await step("editor-opened-from-search");

      await app.type('[role="dialog"] textarea', ", then the risks");
      await app.type('input[placeholder="Add tag..."]', `q3${ENTER_KEY}`);
      await app.find("xpath", `//*[@role="listitem"][normalize-space(.)="q3 ×"]`);
      await step("edited");
      await app.clickText("Save");
      await app.toastSays("Note updated!");
      await app.noDialog();
      await waitFor("the edit in quorvanel.db", async () => {
        const [row] = await rowsWith(app, `id = ${sqlText(captured.id)}`);
        return row?.content === `${thought}, then the risks` && row.tags === '["planning","Roadmap","q3"]';
      });
      await step("saved-edit");

      // Opened again from the drop-down, and deleted from the editor.
      await app.session.click(await app.find("css selector", searchField));
      await app.session.click(
        await app.find("xpath", `//*[@data-testid="search-results"]//button[.//p[normalize-space(.)=${xpathText(thought)}]]`),
      );
      await app.session.click(await app.find("css selector", '[role="dialog"] button[aria-label="Delete"]'));
      await app.noDialog();
      await waitFor("the note gone from quorvanel.db", async () => (await rowsWith(app, `id = ${sqlText(captured.id)}`)).length === 0);
      await waitFor("its card gone", () => app.run<boolean>("return !document.querySelector(arguments[0])", card(captured.id)));
      await step("deleted");

      await app.openView("Notes");
      expect(await app.text()).toContain(`${NOTEBOOK_SIZE + 1} total thoughts`);
      await step("notes-after-delete");
    } finally {
      await model.close();
    }
  }, JOURNEY_TIMEOUT_MS);

  it("stores the writing pad's text when the user leaves for the dashboard before the autosave", async () => {
    const { app, step } = await startJourney("pad-leave-and-return", theme);
    const text = `Afternoon pages${ENTER_KEY}Grüße — the draft goes on, and on ✓`;
    const typed = text.replace(ENTER_KEY, "\n");
    await app.openView("Write");
    await app.type("textarea", text);
    await waitFor("the unsaved state", async () => (await app.text()).includes("Unsaved changes"));
    await step("typed");

    await app.openView("Dashboard");
    const [stored] = await waitFor("the pad's text in quorvanel.db", async () => {
      const rows = await rowsWith(app, `tags = '["writing"]' AND content = ${sqlText(typed)}`);
      return rows.length ? rows : null;
    });
    expect(stored.title).toMatch(/^Writing - /);
    await waitFor("the pad's note among the recent notes", async () => (await app.text()).includes(stored.title));
    await step("left-for-dashboard");

    // The pad comes back empty, as a pad always opens: what was typed is in its note.
    await app.openView("Write");
    expect(await app.run<string>("return document.querySelector('textarea').value")).toBe("");
    await step("back-in-the-pad");
  }, JOURNEY_TIMEOUT_MS);

  it("keeps a dragged node where it was left and pins no node that was only clicked, across a restart", async () => {
    const dragged = nodeSelector("note-seed-emoji");
    // In the middle of the circles the seeded nodes stand on, where nothing covers it.
    const start = { x: -50, y: -20 };
    const { app, step } = await startJourney("graph-drag-click-restart", theme, {
      prepare: (folders) =>
        writeFileSync(join(folders.appData, GRAPH_POSITIONS_FILE), JSON.stringify({ [GRAPH_POSITIONS_KEY]: { "note-seed-emoji": start } })),
    });
    const place = (selector: string) => placeOnCanvas(app, selector);
    // The canvas of a few hundred notes is slow to draw in software: its waits are longer.
    const slow = 60_000;
    const stored = () => storedPlaces(app);
    const showGraph = async () => {
      await app.openView("Graph");
      await waitFor("the dragged note's node drawn", () => nodeDrawn(app, dragged), slow);
    };
    const dragAndWait = async (dx: number, dy: number, from: XY) => {
      await app.drag(dragged, dx, dy);
      return waitFor(
        "the dragged place in graph.json",
        () => {
          const at = stored()["note-seed-emoji"];
          return near(at, from) ? undefined : at;
        },
        slow,
      );
    };

    await showGraph();
    await waitFor("the stored place", async () => near(await place(dragged), start), slow);
    await step("graph");
    const left = await dragAndWait(120, 60, start);
    await step("dragged");

    // A note node nothing covers at its middle, clicked there without moving.
    const target = await waitFor(
      "a note node to click",
      () => app.run<{ id: string; x: number; y: number } | null>(UNCOVERED_NOTE_NODE, "note-seed-emoji"),
      slow,
    );
    const clickedId = target.id;
    const clicked = nodeSelector(clickedId);
    const clickedPlace = await place(clicked);
    const clickedTitle = NOTEBOOK.find((n) => `note-${n.id}` === clickedId)!.title;
    // At the point found uncovered, as a user clicks what they see.
    await app.session.clickAt(target.x, target.y);
    await app.find("xpath", `//h3[normalize-space(.)=${xpathText(clickedTitle)}]`, slow);
    await step("clicked-another");

    // A second drag's map lands after anything the click stored.
    const leftAgain = await dragAndWait(-40, 30, left);
    expect(Object.keys(stored())).toEqual(["note-seed-emoji"]);
    await step("dragged-again");

    await app.restart();
    await showGraph();
    await waitFor("the dragged node where it was left", async () => near(await place(dragged), leftAgain), slow);
    expect(await place(clicked)).toEqual(clickedPlace);
    expect(Object.keys(stored())).toEqual(["note-seed-emoji"]);
    await step("after-restart");
  }, JOURNEY_TIMEOUT_MS);

  it("changes the theme and the focus length in settings, exports, and finds the length in Focus", async () => {
    const other = theme === "dark" ? "light" : "dark";
    const { app, step } = await startJourney("settings-to-focus", theme, { settings: { theme: other } });
    const saved = () => JSON.parse(app.readFile(join(app.folders.appData, SETTINGS_FILE)))[SETTINGS_KEY];
    await app.clickText("Settings");
    await app.find("css selector", '[role="dialog"]');
    await step("settings-open");

    await app.clickText(theme === "dark" ? "Dark" : "Light");
    await waitFor(`the ${theme} palette`, () =>
      app.run<boolean>("return document.documentElement.classList.contains('light') === arguments[0]", theme === "light"),
    );
    await waitFor(`the ${theme} theme in settings.json`, () => saved().theme === theme);
    await step("theme-chosen");

    // Both digits deleted, then the new length typed, as at the keyboard.
    const length = await app.find("xpath", `//label[.//span[normalize-space(.)="Focus Duration"]]//input`);
    await app.session.sendKeys(length, `${END_KEY}${BACKSPACE_KEY}${BACKSPACE_KEY}50`);
    await waitFor("50 minutes in settings.json", () => {
      const minutes = saved().focusDuration;
      if (minutes !== 50) throw new Error(`settings.json holds focusDuration ${minutes}`);
      return true;
    });
    expect(await app.run("return arguments[0].value", length)).toBe("50");
    await step("focus-length-typed");

    await app.clickText("Export JSON");
    const file = await app.exportedFile();
    expect(JSON.parse(app.readFile(file))).toHaveLength(NOTEBOOK_SIZE + 1);
    await step("exported");
    await app.session.click(await app.find("css selector", '[role="dialog"] button[aria-label="Close"]'));
    await app.noDialog();

    // The countdown keeps its time until it is reset; then it runs for the new length.
    await app.openView("Focus");
    await step("focus-before-reset");
    await app.session.click(await app.find("css selector", 'button[aria-label="Reset"]'));
    await waitFor("the new length in the countdown", async () => (await app.text()).includes("50:00"));
    await step("focus");
  }, JOURNEY_TIMEOUT_MS);
});
