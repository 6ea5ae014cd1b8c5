// The three dialogs in Chromium against the development host, as a user meets them: a
// text selection dragged out over the backdrop, the keyboard's focus while one is open
// and where it goes when it closes.
import { describe, expect, it } from "vitest";
import type { Locator, Page } from "playwright-core";
import { eventually } from "./browser";
import { appSessions, countNotes } from "./session";

const start = appSessions();

interface DialogCase {
  name: string;
  /** The button that opens the dialog, as a user finds it. */
  opener: (page: Page) => Locator;
  /** A text field in the dialog. */
  field: (dialog: Locator) => Locator;
  /** Closes the dialog from inside, as a user does. */
  close: (dialog: Locator) => Promise<void>;
}

const closeButton = async (dialog: Locator) => dialog.getByRole("button", { name: "Close" }).click();

const DIALOGS: DialogCase[] = [
  {
    name: "Quick Capture",
    opener: (page) => page.getByRole("button", { name: "Capture", exact: true }),
    field: (dialog) => dialog.getByPlaceholder("What's on your mind?"),
    close: closeButton,
  },
  {
    name: "New Note",
    opener: (page) => page.getByRole("button", { name: "New Note", exact: true }),
    field: (dialog) => dialog.getByPlaceholder("Start writing your thoughts..."),
    close: closeButton,
  },
  {
    name: "Settings",
    opener: (page) => page.getByRole("button", { name: "Settings", exact: true }),
    field: (dialog) => dialog.getByLabel("Endpoint"),
    close: closeButton,
  },
];

async function openDialog(c: DialogCase) {
  const session = await start();
  // The dashboard's New Note button is there once the welcome note has been read.
  await eventually(() => countNotes(session.host)).toBe(1);
  await c.opener(session.page).click();
  const dialog = session.page.getByRole("dialog", { name: c.name });
  await dialog.waitFor();
  return { ...session, dialog };
}

/** Whether the focused element lies inside `dialog`. */
const focusInside = (dialog: Locator) => dialog.evaluate((e) => e.contains(document.activeElement));

// A point of the dimmed backdrop, left of every panel.
const BACKDROP = { x: 5, y: 5 };

describe.each(DIALOGS)("the $name dialog", (c) => {
  it("stays open with its text when a selection is dragged out and released over the backdrop", async () => {
    const { page, dialog } = await openDialog(c);
    const field = c.field(dialog);
    await field.fill("text worth keeping");
    const box = (await field.boundingBox())!;
    await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
    await page.mouse.down();
    await page.mouse.move(BACKDROP.x, BACKDROP.y, { steps: 5 });
    await page.mouse.up();
    // A press on the backdrop released inside the panel is no backdrop click either.
    await page.mouse.move(BACKDROP.x, BACKDROP.y);
    await page.mouse.down();
    await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2, { steps: 5 });
    await page.mouse.up();
    await page.evaluate(() => new Promise((done) => setTimeout(done, 300)));
    expect(await dialog.isVisible()).toBe(true);
    expect(await field.inputValue()).toBe("text worth keeping");

    await page.mouse.click(BACKDROP.x, BACKDROP.y);
    await dialog.waitFor({ state: "detached" });
  });

  it("keeps Tab and Shift+Tab inside, and gives the focus back to its opener on closing", async () => {
    const { page, dialog } = await openDialog(c);
    await c.field(dialog).focus();
    // More presses than the dialog has controls: each lands inside.
    for (const key of ["Tab", "Shift+Tab"])
      for (let i = 0; i < 25; i++) {
        await page.keyboard.press(key);
        expect(await focusInside(dialog), `${key} #${i + 1}`).toBe(true);
      }
    await c.close(dialog);
    await dialog.waitFor({ state: "detached" });
    expect(await c.opener(page).evaluate((e) => e === document.activeElement)).toBe(true);
  });

  // WebKitGTK gives Shift+Tab from the keyboard no key name, only the physical key.
  it("takes a Shift+Tab without a key name, as from the panel, to its last control", async () => {
    const { dialog } = await openDialog(c);
    const moved = await dialog.evaluate((panel) => {
      panel.focus();
      const press = new KeyboardEvent("keydown", { key: "Unidentified", code: "Tab", shiftKey: true, bubbles: true, cancelable: true });
      panel.dispatchEvent(press);
      const controls = [...panel.querySelectorAll<HTMLElement>(
        'a[href], button:not([disabled]), input:not([disabled]), textarea:not([disabled]), select:not([disabled]), [tabindex]:not([tabindex="-1"])',
      )].filter((e) => e.getClientRects().length > 0);
      return { kept: press.defaultPrevented, onLast: document.activeElement === controls.at(-1) };
    });
    expect(moved).toEqual({ kept: true, onLast: true });
  });
});
