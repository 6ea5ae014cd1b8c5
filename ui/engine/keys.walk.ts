// Keys pressed through the X server, as a keyboard presses them, in the real program: a
// dialog keeps the focus on Tab and Shift+Tab, so Enter then acts inside the dialog and
// never on the page behind it. WebDriver's own key events cannot show this, since the
// engine names them as WebDriver does, while it gives the X key of Shift+Tab no name.
import { describe, expect, it } from "vitest";
import { startApp, waitFor, type App } from "./app";
import { installFakeBrowser } from "./fake-browser";
import { ENTER_KEY } from "./webdriver";

const TASK = "a task behind the dialog";

const dialogHeading = (app: App) =>
  app.run<string | null>(`return document.querySelector('[role="dialog"] h2')?.textContent ?? null`);

// Where the focus is: "first" or "last" of the dialog's controls, "panel", "inside"
// (another control of the dialog) or "outside".
const FOCUS_PLACE = `
const dialog = document.querySelector('[role="dialog"]');
const focused = document.activeElement;
if (!dialog || !dialog.contains(focused)) return "outside";
if (focused === dialog) return "panel";
const controls = [...dialog.querySelectorAll('a[href], button:not([disabled]), input:not([disabled]), textarea:not([disabled]), select:not([disabled]), [tabindex]:not([tabindex="-1"])')]
  .filter((e) => e.getClientRects().length > 0);
return focused === controls[0] ? "first" : focused === controls[controls.length - 1] ? "last" : "inside";
`;

/**
 * From the dialog's panel, Shift+Tab goes round to its last control, Tab round to its
 * first and Shift+Tab back to the last; then Enter.
 */
async function tabRoundThenEnter(app: App, dialog: string): Promise<void> {
  expect(await app.run<string>(FOCUS_PLACE)).toBe("panel");
  for (const [key, place] of [["shift+Tab", "last"], ["Tab", "first"], ["shift+Tab", "last"]]) {
    await app.pressRealKeys(key);
    await waitFor(`the focus on the ${place} control of ${dialog} after ${key}`, async () => {
      const at = await app.run<string>(FOCUS_PLACE);
      if (at !== place) throw new Error(`the focus is ${at === "outside" ? "outside the dialog" : `on the ${at}`}`);
      return true;
    });
  }
  await app.pressRealKeys("Return");
  // Time for the page to act on the key; nothing below waits for a change.
  await new Promise((done) => setTimeout(done, 1_500));
}

describe("keys from the keyboard in the real engine", () => {
  it("keeps Tab and Shift+Tab inside Settings and the editor, so Enter changes nothing behind them", async () => {
    // The settings dialog's last control is a link, which reaches the user's browser.
    const app = await startApp({ prepare: (folders) => void installFakeBrowser(folders) });
    await app.type('input[placeholder="Add a task..."]', TASK + ENTER_KEY);
    await waitFor("the task stored", async () => (await app.sql("SELECT id FROM todos")).length === 1);
    const notes = await waitFor("the welcome note stored", async () => {
      const rows = await app.sql("SELECT id, title, content FROM notes");
      return rows.length === 1 ? rows : null;
    });

    await app.clickText("Settings");
    await waitFor("the settings dialog", async () => (await dialogHeading(app)) === "Settings");
    await tabRoundThenEnter(app, "Settings");
    expect(await app.sql("SELECT text FROM todos")).toEqual([{ text: TASK }]);
    expect(await dialogHeading(app)).toBe("Settings");
    await app.session.click(await app.find("css selector", '[role="dialog"] button[aria-label="Close"]'));
    await app.noDialog();
    expect(await app.text()).toContain(TASK);

    await app.clickText("Welcome to Quorvanel!");
    await waitFor("the editor on the note", async () => (await dialogHeading(app)) === "Edit Note");
    await tabRoundThenEnter(app, "the editor");
    expect(await app.sql("SELECT id, title, content FROM notes")).toEqual(notes);
    expect(await app.sql("SELECT text FROM todos")).toEqual([{ text: TASK }]);
    expect(await app.problems()).toEqual([]);
  });
});
