// The notes list and the search bar in Chromium against the development host: the two
// matching rules over one shared search text, the drop-down, the cards and deleting.
import { describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import { eventually, frameCall, openView } from "./browser";
import { LONG_TEST_MS, appSessions, countNotes, storeNotes } from "./session";

const start = appSessions();

const LIST_FIELD = "Search notes...";
const BAR_FIELD = "Search your second brain... (Ctrl+K)";

/** The titles of the cards the notes list shows, in order. */
const cardTitles = (page: Page) => page.locator("[data-note-id] h3").allTextContents();
const dropdown = (page: Page) => page.getByTestId("search-results");
const dropdownTitles = (page: Page) => dropdown(page).locator("button p.truncate").allTextContents();

const MIXED = [
  { id: "tagged", title: "Reading list", content: "books to read", tags: ["ml", "papers"] },
  { id: "entity", title: "Trip", content: "a walk in town", entities: ["MLB Stadium"] },
  { id: "plain", title: "Groceries", content: "milk and bread" },
];

describe("notes list and search", { timeout: LONG_TEST_MS }, () => {
  it("matches a query in capitals against a lower-case tag in both, and an entity in the list only", async () => {
    const { page } = await start({ setup: (host) => storeNotes(host, MIXED) });
    await openView(page, "Search");
    const bar = page.getByPlaceholder(BAR_FIELD);
    await bar.fill("ML");
    await eventually(() => dropdownTitles(page)).toEqual(["Reading list"]);
    expect(await cardTitles(page)).toEqual(["Reading list", "Trip"]);
    // Both fields edit the one search text.
    expect(await page.getByPlaceholder(LIST_FIELD).inputValue()).toBe("ML");

    await bar.fill("stadium");
    await eventually(() => dropdown(page).textContent()).toBe("No results found");
    expect(await cardTitles(page)).toEqual(["Trip"]);
  });

  it("finds an accented letter however it was encoded, in both, and leaves the stored texts alone", async () => {
    const composed = "caf\u00e9";
    const decomposed = "cafe\u0301";
    const { host, page } = await start({
      setup: (host) =>
        storeNotes(host, [
          { id: "apart", title: `${decomposed} plans` },
          { id: "whole", title: "Trip", content: `the ${composed} by the sea` },
          { id: "plain", title: "Groceries" },
        ]),
    });
    await openView(page, "Search");
    const bar = page.getByPlaceholder(BAR_FIELD);
    for (const query of [composed, decomposed.toUpperCase()]) {
      await bar.fill(query);
      await eventually(() => dropdownTitles(page)).toEqual([`${decomposed} plans`, "Trip"]);
      expect(await cardTitles(page)).toEqual([`${decomposed} plans`, "Trip"]);
    }
    expect(await host.sql("SELECT title, content FROM notes WHERE id IN ('apart', 'whole') ORDER BY id")).toEqual([
      { title: `${decomposed} plans`, content: "content 0" },
      { title: "Trip", content: `the ${composed} by the sea` },
    ]);
  });

  it("drops the first eight of nine matches in store order and lists all nine", async () => {
    const nine = Array.from({ length: 9 }, (_, i) => ({ id: `m${i}`, title: `Match ${i}` }));
    const { page } = await start({ setup: (host) => storeNotes(host, [...nine, { id: "x", title: "Other" }]) });
    await openView(page, "Search");
    await page.getByPlaceholder(BAR_FIELD).fill("match");
    const titles = nine.map((n) => n.title);
    await eventually(() => dropdownTitles(page)).toEqual(titles.slice(0, 8));
    expect(await cardTitles(page)).toEqual(titles);
  });

  it("shows every note and no drop-down for an empty query, and opens the drop-down for one space", async () => {
    const { page } = await start({
      setup: (host) => storeNotes(host, [{ title: "two words" }, { title: "single", content: "alone", tags: ["x"] }]),
    });
    await openView(page, "Search");
    const bar = page.getByPlaceholder(BAR_FIELD);
    await bar.focus();
    await eventually(() => cardTitles(page)).toEqual(["two words", "single"]);
    expect(await dropdown(page).count()).toBe(0);
    await bar.fill(" ");
    await eventually(() => dropdownTitles(page)).toEqual(["two words"]);
    expect(await cardTitles(page)).toEqual(["two words"]);
    // The drop-down goes 200 ms after the field loses the focus.
    await page.getByRole("heading", { name: "Search" }).click();
    await eventually(() => dropdown(page).count()).toBe(0);
  });

  it("focuses the search field on Ctrl+K and Cmd+K, and opens a drop-down row in the editor", async () => {
    const { page } = await start({ setup: (host) => storeNotes(host, MIXED) });
    await openView(page, "Search");
    const bar = page.getByPlaceholder(BAR_FIELD);
    for (const key of ["Control+k", "Meta+k"]) {
      await page.getByRole("heading", { name: "Search" }).click();
      await eventually(() => bar.evaluate((e) => e === document.activeElement)).toBe(false);
      await page.keyboard.press(key);
      await eventually(() => bar.evaluate((e) => e === document.activeElement)).toBe(true);
    }
    await page.keyboard.type("grocer");
    await dropdown(page).getByRole("button", { name: /Groceries/ }).click();
    await eventually(() => frameCall(page, "editor", "open")).toBe(true);
    expect(await frameCall(page, "editor", "note")).toMatchObject({ id: "plain" });
  });

  it("shows Untitled, cuts long content at 120 characters, and shows the summary", async () => {
    const long = "x".repeat(121);
    const { page } = await start({
      setup: (host) =>
        storeNotes(host, [
          { id: "bare", title: "", content: long, tags: ["one", "two", "three", "four"], summary: "In short" },
        ]),
    });
    await openView(page, "Notes");
    const card = page.locator('[data-note-id="bare"]');
    await eventually(() => card.locator("h3").textContent()).toBe("Untitled");
    expect(await card.locator("p").first().textContent()).toBe("x".repeat(120) + "...");
    expect(await card.locator(".rounded-full").allTextContents()).toEqual(["one", "two", "three"]);
    expect(await card.getByText("In short").isVisible()).toBe(true);

    await openView(page, "Search");
    await page.getByPlaceholder(BAR_FIELD).fill("xxx");
    await eventually(() => dropdownTitles(page)).toEqual(["Untitled"]);
  });

  it("keeps the query across views and offers Create Note when nothing matches", async () => {
    const { page } = await start({ setup: (host) => storeNotes(host, MIXED) });
    await openView(page, "Search");
    await page.getByPlaceholder(BAR_FIELD).fill("bread");
    await openView(page, "Notes");
    await eventually(() => cardTitles(page)).toEqual(["Groceries"]);
    expect(await page.getByText("3 total thoughts").isVisible()).toBe(true);

    await page.getByPlaceholder(LIST_FIELD).fill("nothing holds this");
    await eventually(() => page.getByText("No notes yet. Start capturing your thoughts!").isVisible()).toBe(true);
    await page.getByRole("button", { name: "Create Note" }).click();
    await eventually(() => frameCall(page, "editor", "open")).toBe(true);
    expect(await frameCall(page, "editor", "note")).toBeNull();
  });

  it("opens a card in the editor, and deletes from a card without opening it", async () => {
    const { host, page } = await start({ setup: (host) => storeNotes(host, MIXED) });
    await openView(page, "Notes");
    const card = page.locator('[data-note-id="entity"]');
    await card.hover();
    await card.getByRole("button", { name: "Delete" }).click();
    await eventually(() => cardTitles(page)).toEqual(["Reading list", "Groceries"]);
    expect(await countNotes(host)).toBe(2);
    expect(await frameCall(page, "editor", "open")).toBe(false);

    await page.locator('[data-note-id="plain"]').click();
    await eventually(() => frameCall(page, "editor", "open")).toBe(true);
    expect(await frameCall(page, "editor", "note")).toMatchObject({ id: "plain" });
  });

  it("shows the Delete that Tab reaches from the search field before Enter deletes with it", async () => {
    const { host, page } = await start({ setup: (host) => storeNotes(host, MIXED) });
    await openView(page, "Notes");
    await page.getByPlaceholder(LIST_FIELD).focus();
    const focusedLabel = () => page.evaluate(() => document.activeElement?.getAttribute("aria-label"));
    for (let i = 0; i < 3 && (await focusedLabel()) !== "Delete"; i++) await page.keyboard.press("Tab");
    const focused = page.locator('[data-note-id="tagged"]').getByRole("button", { name: "Delete" });
    expect(await focused.evaluate((e) => e === document.activeElement)).toBe(true);
    await eventually(() => focused.evaluate((e) => getComputedStyle(e).opacity)).toBe("1");
    await page.keyboard.press("Enter");
    await eventually(() => cardTitles(page)).toEqual(["Trip", "Groceries"]);
    expect(await countNotes(host)).toBe(2);
  });

  it.each(["Enter", " "])("opens a card focused by the keyboard with %j", async (key) => {
    const { page } = await start({ setup: (host) => storeNotes(host, MIXED) });
    await openView(page, "Notes");
    await page.getByPlaceholder(LIST_FIELD).focus();
    await page.keyboard.press("Tab");
    expect(await page.evaluate(() => document.activeElement?.getAttribute("data-note-id") ??
      document.activeElement?.closest("[data-note-id]")?.getAttribute("data-note-id"))).toBe("tagged");
    await page.keyboard.press(key === " " ? "Space" : key);
    await eventually(() => frameCall(page, "editor", "open")).toBe(true);
    expect(await frameCall(page, "editor", "note")).toMatchObject({ id: "tagged" });
  });

  it("draws the drop-down above the notes list, every row taking its own clicks", async () => {
    const rows = Array.from({ length: 6 }, (_, i) => ({ id: `r${i}`, title: `Row ${i}`, tags: ["t"] }));
    const { page } = await start({ setup: (host) => storeNotes(host, rows) });
    await page.setViewportSize({ width: 1200, height: 800 });
    await openView(page, "Search");
    await page.getByPlaceholder(BAR_FIELD).fill("row");
    await eventually(() => dropdownTitles(page)).toHaveLength(6);
    const buttons = dropdown(page).locator("button");
    // The field grows a little while it has the focus: the rows are looked at once it is still.
    await page.evaluate(() => new Promise((done) => setTimeout(done, 500)));
    for (let i = 0; i < 6; i++) {
      // The drop-down scrolls within itself: each row is looked at where it is shown.
      await buttons.nth(i).scrollIntoViewIfNeeded();
      const box = (await buttons.nth(i).boundingBox())!;
      const hit = await buttons
        .nth(i)
        .evaluate((row, [x, y]) => row.contains(document.elementFromPoint(x, y)), [box.x + box.width / 2, box.y + box.height / 2]);
      expect(hit, `row ${i}`).toBe(true);
    }
    await buttons.nth(3).click();
    await eventually(() => frameCall(page, "editor", "open")).toBe(true);
    expect(await frameCall(page, "editor", "note")).toMatchObject({ id: "r3" });
  });

  it("takes the focus out of the search field when a drop-down row is picked", async () => {
    const { page } = await start({ setup: (host) => storeNotes(host, MIXED) });
    await openView(page, "Search");
    const bar = page.getByPlaceholder(BAR_FIELD);
    await bar.fill("grocer");
    await dropdown(page).getByRole("button", { name: /Groceries/ }).click();
    await eventually(() => frameCall(page, "editor", "open")).toBe(true);
    expect(await bar.evaluate((e) => e === document.activeElement)).toBe(false);
    await page.keyboard.type("more");
    expect(await bar.inputValue()).toBe("grocer");
  });

  it("reaches every note by scrolling, in store order", async () => {
    const many = Array.from({ length: 130 }, (_, i) => ({ id: `s${String(i).padStart(3, "0")}`, title: `Scrolled ${i}` }));
    const { page } = await start({ setup: (host) => storeNotes(host, many) });
    await openView(page, "Notes");
    const ids = () => page.locator("[data-note-id]").evaluateAll((es) => es.map((e) => e.getAttribute("data-note-id")));
    await eventually(async () => (await ids()).length).toBeGreaterThan(0);
    expect((await ids()).length).toBeLessThan(many.length);
    const area = page.locator("[data-note-id]").first().locator("xpath=ancestor::div[contains(@class,'overflow-y-auto')][1]");
    await eventually(async () => {
      await area.evaluate((e) => e.scrollTo(0, e.scrollHeight));
      return (await ids()).length;
    }).toBe(many.length);
    expect(await ids()).toEqual(many.map((n) => n.id));
  });

  it("switches between the grid and the list, and starts in the grid on every showing", async () => {
    const { page } = await start({ setup: (host) => storeNotes(host, MIXED) });
    await page.setViewportSize({ width: 1200, height: 800 });
    await openView(page, "Notes");
    const columns = () =>
      page.locator("[data-note-id]").evaluateAll((cards) => new Set(cards.map((c) => c.getBoundingClientRect().left)).size);
    await eventually(columns).toBe(2);
    await page.getByRole("button", { name: "List", exact: true }).click();
    await eventually(columns).toBe(1);
    expect(await page.getByRole("button", { name: "List", exact: true }).getAttribute("aria-pressed")).toBe("true");
    await openView(page, "Dashboard");
    // Back only once the list has gone: a view called back while it still fades out stays.
    await page.getByRole("heading", { name: "Dashboard", exact: true }).waitFor();
    await openView(page, "Notes");
    await eventually(columns).toBe(2);
  });
});
