// The notes views in the real engine: text written in the writing pad is saved by itself
// after 30 s into one row of quorvanel.db, found again from the search view and opened;
// text the pad has not stored yet is stored when the window is closed.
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

  // The longer text is past the size the bridge sends by request instead of by script message.
  it.each([
    ["a short text", "Closed before the autosave", "4 words"],
    ["a text of 20,000 characters", "closed ".repeat(2_857) + "end", "2858 words"],
  ])("stores %s the pad holds when the window is closed before the autosave is due", async (_, text, summary) => {
    const app = await startApp();
    await waitFor("the dashboard's welcome note", async () => (await app.text()).includes("Welcome to Quorvanel!"));
    await app.openView("Write");
    const area = await app.find("css selector", "textarea");
    await app.session.click(area);
    // As a paste would put it in: one input event, however long the text.
    await app.run("document.execCommand('insertText', false, arguments[0])", text);
    await waitFor("the unsaved state", async () => (await app.text()).includes("Unsaved changes"));
    await app.closeWindow();
    expect(await app.sql<PadRow>(`SELECT id, title, content, summary FROM notes WHERE tags = '["writing"]'`)).toEqual([
      expect.objectContaining({ content: text, summary }),
    ]);
  });
});
