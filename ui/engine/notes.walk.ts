// The notes views in the real engine: text written in the writing pad is saved by itself
// after 30 s into one row of quorvanel.db, found again from the search view and opened.
import { describe, expect, it } from "vitest";
import { callFrameProp } from "../tests/frame-props";
import { startApp, waitFor } from "./app";

const TEXT = "A long walk through the writing pad";
const AUTOSAVE_WAIT_MS = 60_000;

interface PadRow {
  id: string;
  title: string;
  content: string;
  summary: string;
}

describe("notes in the real engine", () => {
  it("autosaves the pad into one note, finds it from the search view and opens it", async () => {
    const app = await startApp();
    await waitFor("the dashboard's welcome note", async () => (await app.text()).includes("Welcome to Quorvanel!"));

    await app.openView("Write");
    await app.type("textarea", TEXT);
    await waitFor("the unsaved state", async () => (await app.text()).includes("Unsaved changes"));
    const rows = await waitFor(
      "the autosaved note",
      async () => {
        const found = await app.sql<PadRow>(`SELECT id, title, content, summary FROM notes WHERE tags = '["writing"]'`);
        return found.length ? found : null;
      },
      AUTOSAVE_WAIT_MS,
    );
    expect(rows).toEqual([expect.objectContaining({ content: TEXT, summary: "7 words" })]);
    expect(rows[0].title).toMatch(/^Writing - /);
    await waitFor("the saved state", async () => (await app.text()).includes("Autosaved"));

    await app.openView("Search");
    await app.type('input[placeholder^="Search your second brain"]', "WALK through");
    const row = await app.find("css selector", '[data-testid="search-results"] button');
    expect(await app.run("return arguments[0].querySelector('p').textContent", row)).toBe(rows[0].title);
    await app.session.click(row);
    const opened = await waitFor("the editor on the note", () =>
      app.run<{ id: string } | null>(`return (${callFrameProp})(["editor", "open", []]) ? (${callFrameProp})(["editor", "note", []]) : null`),
    );
    expect(opened).toMatchObject({ id: rows[0].id, content: TEXT });
    expect(await app.problems()).toEqual([]);
  });
});
