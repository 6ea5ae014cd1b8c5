// The writing pad in Chromium against the development host, with the page's clock under
// the test's control: autosave, Save and Clear against the real notes table, racing
// saves, a refused first insert, the insertion buttons, the preview and the download.
import { describe, expect, it } from "vitest";
import { readFileSync } from "node:fs";
import type { Locator, Page, Route } from "playwright-core";
import { refuseTrigger, type Devhost } from "../tests/devhost";
import { gate } from "../tests/gate";
import { eventually, openView } from "./browser";
import { LONG_TEST_MS, appSessions, type SessionOptions } from "./session";

const start = appSessions();

const PLACEHOLDER = "Start writing anything... thoughts, ideas, plans, journal entries...";

interface PadRow {
  id: string;
  title: string;
  content: string;
  tags: string;
  summary: string;
  updated_at: string;
}

const padRows = (host: Devhost) =>
  host.sql<PadRow>("SELECT id, title, content, tags, summary, updated_at FROM notes WHERE tags = '[\"writing\"]' ORDER BY created_at");

/** The pad's view; `beforeLoad` prepares the page before it loads. */
async function openPad(options: SessionOptions = {}, beforeLoad?: (page: Page) => Promise<unknown>) {
  const session = await start({ clock: true, ...options, load: false });
  await beforeLoad?.(session.page);
  await session.page.goto(session.host.url);
  await openView(session.page, "Write");
  const area = session.page.getByPlaceholder(PLACEHOLDER);
  await area.waitFor();
  return { ...session, area };
}

const counts = (page: Page) => page.getByText(/\d+ words · \d+ characters/).textContent();
const shown = (page: Page, text: string) => page.getByText(text, { exact: true }).isVisible();
const saveButton = (page: Page) => page.getByRole("button", { name: /^(Save|Saved!)$/ });

/** Writes `text` into a pad that has stored nothing yet and saves it: its one row, once the pad knows it is stored. */
async function saveOnly(host: Devhost, page: Page, area: Locator, text: string): Promise<PadRow> {
  await area.fill(text);
  await saveButton(page).click();
  await eventually(() => padRows(host)).toHaveLength(1);
  // The row is in before the answer is back: what is typed meanwhile meets a save still under way.
  await eventually(() => shown(page, "Autosaved")).toBe(true);
  return (await padRows(host))[0];
}

describe("writing pad", { timeout: LONG_TEST_MS }, () => {
  it("autosaves 30 s after the last change into one note, updates it later, and starts anew after Clear", async () => {
    const { host, page, area } = await openPad();
    expect(await counts(page)).toMatch(/^0 words · 0 characters/);
    expect(await shown(page, "Autosaved")).toBe(true);

    await area.fill("  two   words ");
    await eventually(() => counts(page)).toMatch(/^2 words · 14 characters/);
    expect(await shown(page, "Unsaved changes")).toBe(true);
    await page.clock.fastForward(29_000);
    expect(await padRows(host)).toEqual([]);
    await page.clock.fastForward(1_000);
    await eventually(() => padRows(host)).toHaveLength(1);
    const [first] = await padRows(host);
    expect(first).toMatchObject({ content: "  two   words ", summary: "2 words" });
    expect(first.title).toMatch(/^Writing - /);
    await eventually(() => shown(page, "Autosaved")).toBe(true);

    await area.press("End");
    await area.pressSequentially("and three");
    await page.clock.fastForward(30_000);
    await eventually(async () => (await padRows(host))[0]?.summary).toBe("4 words");
    expect(await padRows(host)).toEqual([expect.objectContaining({ id: first.id, content: "  two   words and three" })]);

    await page.getByRole("button", { name: "Clear" }).click();
    expect(await area.inputValue()).toBe("");
    await eventually(() => shown(page, "Autosaved")).toBe(true);
    await area.fill("a second text");
    await saveButton(page).click();
    await eventually(() => saveButton(page).textContent()).toBe("Saved!");
    expect((await padRows(host)).map((r) => r.content)).toEqual(["  two   words and three", "a second text"]);
    await page.clock.fastForward(2_000);
    await eventually(() => saveButton(page).textContent()).toBe("Save");
    // The autosave that falls due for the text already saved writes nothing.
    await page.clock.fastForward(30_000);
    expect(await padRows(host)).toHaveLength(2);
  });

  it("keeps Unsaved changes and saves nothing when the text returns to the last saved one", async () => {
    const { host, page, area } = await openPad();
    const saved = await saveOnly(host, page, area, "kept");
    await area.press("End");
    await area.press("s");
    await area.press("Backspace");
    expect(await area.inputValue()).toBe("kept");
    await page.clock.fastForward(31_000);
    expect(await shown(page, "Unsaved changes")).toBe(true);
    expect(await padRows(host)).toEqual([saved]);
  });

  it.each([
    ["the view is left", (page: Page) => openView(page, "Dashboard")],
    ["the page is reloaded", (page: Page) => page.reload()],
  ])("stores the text not yet stored when %s before the autosave is due", async (_, leave) => {
    const { host, page, area } = await openPad();
    await area.fill("kept on leaving");
    await leave(page);
    await eventually(() => padRows(host)).toEqual([
      expect.objectContaining({ content: "kept on leaving", tags: '["writing"]', summary: "3 words" }),
    ]);
  });

  it("stores the text on leaving while a save of it is under way, when that save then fails", async () => {
    const inserts: Array<() => void> = [];
    const { host, page, area } = await openPad({ setup: (host) => host.exec(refuseTrigger("notes", "INSERT")) }, (page) =>
      page.route("**/__bridge", async (route: Route) => {
        const body = route.request().postData() ?? "";
        if (body.includes("INSERT INTO notes") && body.includes('\\"writing\\"')) await new Promise<void>((go) => inserts.push(go));
        await route.continue();
      }),
    );
    await area.fill("in flight");
    await saveButton(page).click();
    await eventually(() => inserts.length).toBe(1);
    await openView(page, "Dashboard");
    await eventually(() => page.getByRole("heading", { name: "Writing Pad" }).count()).toBe(0);
    inserts[0]();  // refused by the trigger
    await eventually(() => inserts.length).toBe(2);
    await host.exec("DROP TRIGGER refuse_notes_insert");
    inserts[1]();
    await eventually(() => padRows(host)).toEqual([expect.objectContaining({ content: "in flight" })]);
  });

  it("stores nothing on leaving when the text is blank or already stored", async () => {
    const { host, page, area } = await openPad();
    const saved = await saveOnly(host, page, area, "stored once");
    await openView(page, "Dashboard");
    await eventually(() => page.getByRole("heading", { name: "Writing Pad" }).count()).toBe(0);
    await openView(page, "Write");
    await page.getByPlaceholder(PLACEHOLDER).fill("   ");
    await page.reload();
    await page.evaluate(() => new Promise((done) => setTimeout(done, 300)));
    expect(await padRows(host)).toEqual([saved]);
  });

  it("lets an autosave that falls due during the first insert update that note, not insert another", async () => {
    const { open: release, opened: held } = gate();
    const updates: string[] = [];
    const { host, page, area } = await openPad({}, (page) =>
      page.route("**/__bridge", async (route: Route) => {
          const body = route.request().postData() ?? "";
          if (body.includes("INSERT INTO notes") && body.includes('\\"writing\\"')) await held;
          if (body.includes("UPDATE notes")) updates.push(body);
          await route.continue();
      }),
    );
    await area.fill("racing text");
    await saveButton(page).click();
    await page.clock.fastForward(30_000);
    await eventually(() => shown(page, "Saving...")).toBe(true);
    // "Saved!" waits for the stored write.
    expect(await saveButton(page).textContent()).toBe("Save");
    release();
    await eventually(() => updates.length).toBe(1);
    await eventually(() => shown(page, "Autosaved")).toBe(true);
    expect(await padRows(host)).toEqual([expect.objectContaining({ content: "racing text", summary: "2 words" })]);
  });

  it("does not keep the note of a refused first insert: the next save inserts it", async () => {
    const { host, page, area } = await openPad({ setup: (host) => host.exec(refuseTrigger("notes", "INSERT")) });
    await area.fill("first try");
    await saveButton(page).click();
    await eventually(() => shown(page, "Unsaved changes")).toBe(true);
    expect(await saveButton(page).textContent()).toBe("Save");

    await host.exec("DROP TRIGGER refuse_notes_insert");
    await saveButton(page).click();
    await eventually(() => saveButton(page).textContent()).toBe("Saved!");
    expect(await padRows(host)).toEqual([expect.objectContaining({ content: "first try" })]);
  });

  it("wraps the selection and keeps it selected, puts the list marker at the line start, and rests in the preview", async () => {
    const { page, area } = await openPad();
    await area.fill("a word here");
    await area.evaluate((e: HTMLTextAreaElement) => e.setSelectionRange(2, 6));
    await page.getByRole("button", { name: "Bold" }).click();
    expect(await area.inputValue()).toBe("a **word** here");
    expect(
      await area.evaluate((e: HTMLTextAreaElement) => [e === document.activeElement, e.value.slice(e.selectionStart, e.selectionEnd)]),
    ).toEqual([true, "word"]);

    await area.fill("\nsecond");
    await area.evaluate((e: HTMLTextAreaElement) => e.setSelectionRange(0, 0));
    await page.getByRole("button", { name: "List" }).click();
    expect(await area.inputValue()).toBe("- \nsecond");

    await area.fill("# Big\n#### deep\n**\nplain *text*");
    await page.getByRole("button", { name: "Preview" }).click();
    const preview = page.getByRole("heading", { name: "Untitled" }).locator("..");
    expect(await preview.locator("h1, h2, h3, p, li, br").evaluateAll((es) => es.map((e) => `${e.tagName}:${e.textContent}`))).toEqual([
      "H1:Untitled",
      "H1:Big",
      "P:#### deep",
      "P:",
      "P:plain *text*",
    ]);
    await page.getByRole("button", { name: "Bold" }).click();
    await page.getByRole("button", { name: "Edit" }).click();
    expect(await page.getByPlaceholder(PLACEHOLDER).inputValue()).toBe("# Big\n#### deep\n**\nplain *text*");
  });

  it("downloads the text as writing.md under the heading line", async () => {
    const { page, area } = await openPad();
    const exportButton = page.getByRole("button", { name: "Export MD" });
    expect(await exportButton.isDisabled()).toBe(true);
    await area.fill("line one\nline two");
    const [download] = await Promise.all([page.waitForEvent("download"), exportButton.click()]);
    expect(download.suggestedFilename()).toBe("writing.md");
    expect(readFileSync(await download.path(), "utf8")).toBe("# Untitled\n\nline one\nline two");
  });
});
