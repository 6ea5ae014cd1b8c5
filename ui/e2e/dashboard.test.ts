// The dashboard in Chromium against the development host: its figures, the recent
// notes and where its buttons and tiles lead.
import { describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import { refuseTrigger } from "../tests/devhost";
import { eventually, frameCall } from "./browser";
import { LONG_TEST_MS, appSessions, storeNotes } from "./session";

const start = appSessions();

const NOW = Date.parse("2026-12-15T12:00:00.000Z");
const HOUR = 3_600_000;
const WEEK = 604_800_000;
const at = (ms: number) => new Date(ms).toISOString();

/** The value shown above a statistic's label. */
const stat = (page: Page, label: string) =>
  page.getByText(label, { exact: true }).locator("xpath=preceding-sibling::div[1]").textContent();

const stats = async (page: Page) =>
  Promise.all(["Notes", "Connections", "Sessions", "This Week"].map((label) => stat(page, label)));

const recentTitles = (page: Page) =>
  page.locator("h3", { hasText: "Recent Notes" }).locator("xpath=../..").locator("button p.truncate").allTextContents();

const activeEntry = (page: Page) =>
  page.getByRole("navigation").locator("button.bg-secondary").textContent();

describe("dashboard", { timeout: LONG_TEST_MS }, () => {
  it("shows zeros, the first session and the way to a first note when there are no notes", async () => {
    const reads: string[] = [];
    const { host, page } = await start({
      // The welcome note is refused, so the store stays empty.
      setup: (host) => host.exec(refuseTrigger("notes", "INSERT")),
      load: false,
    });
    page.on("request", (r) => reads.push(r.postData() ?? ""));
    await page.goto(host.url);
    await eventually(() => page.getByText("No notes yet", { exact: true }).isVisible()).toBe(true);
    expect(await page.getByText("0 notes · 0 connections").isVisible()).toBe(true);
    expect(await stats(page)).toEqual(["0", "0", "1", "0"]);
    expect(await page.getByText("1 sessions").isVisible()).toBe(true);
    expect(await page.getByText("0 connections", { exact: true }).isVisible()).toBe(true);
    // The task store is read once the dashboard is shown.
    expect(reads.some((body) => body.includes("FROM todos"))).toBe(true);

    await page.getByRole("button", { name: "Create your first note" }).click();
    await eventually(() => frameCall(page, "editor", "open")).toBe(true);
    expect(await frameCall(page, "editor", "note")).toBeNull();
  });

  it("counts notes, repeated connections and the strict week, and lists the five newest", async () => {
    const { host, page } = await start({
      clock: true,
      load: false,
      setup: (host) =>
        storeNotes(host, [
          { id: "n0", title: "Five tags", tags: ["a", "b", "c", "d", "e"], connections: ["AI"], created_at: at(NOW - HOUR) },
          { id: "n1", title: "Just inside the week", connections: ["AI"], created_at: at(NOW - WEEK + 1) },
          { id: "n2", title: "Seven days to the millisecond", created_at: at(NOW - WEEK) },
          { id: "n3", title: "Last month", connections: ["AI", "ML"], created_at: at(NOW - 30 * 24 * HOUR) },
          { id: "n4", title: "", created_at: at(NOW - 31 * 24 * HOUR) },
          { id: "n5", title: "The sixth", created_at: at(NOW - 32 * 24 * HOUR) },
        ]),
    });
    await page.clock.setFixedTime(NOW);
    await page.goto(host.url);
    await eventually(() => stats(page)).toEqual(["6", "4", "1", "2"]);
    expect(await page.getByText("6 notes · 4 connections").isVisible()).toBe(true);
    expect(await page.getByText("4 connections", { exact: true }).isVisible()).toBe(true);
    expect(await recentTitles(page)).toEqual(["Five tags", "Just inside the week", "Seven days to the millisecond", "Last month", ""]);

    const fiveTags = page.getByRole("button", { name: /Five tags/ });
    expect(await fiveTags.locator(".rounded-full").allTextContents()).toEqual(["a", "b", "c"]);
    expect(await page.getByRole("button", { name: /Just inside the week/ }).locator(".rounded-full").count()).toBe(0);

    // A note captured in this run comes first and counts in the week.
    await frameCall(page, "capture", "onSave", ["captured now", null, null, "Captured now"]);
    await eventually(() => recentTitles(page)).toEqual(["Captured now", "Five tags", "Just inside the week", "Seven days to the millisecond", "Last month"]);
    expect(await stats(page)).toEqual(["7", "4", "1", "3"]);

    await page.getByRole("button", { name: /Just inside the week/ }).click();
    await eventually(() => frameCall(page, "editor", "open")).toBe(true);
    expect(await frameCall(page, "editor", "note")).toMatchObject({ id: "n1", title: "Just inside the week" });
  });

  it.each([
    ["View all notes", "Notes"],
    ["Knowledge Graph", "Graph"],
    ["Focus Mode", "Focus"],
  ])("%s leads to the view %s", async (button, entry) => {
    const { page } = await start();
    await eventually(() => page.getByText("Welcome to Quorvanel!").isVisible()).toBe(true);
    await page.getByRole("button", { name: new RegExp(button) }).click();
    await eventually(() => activeEntry(page)).toBe(entry);
    await eventually(() => page.getByRole("heading", { name: "Dashboard" }).count()).toBe(0);
  });

  it("opens the editor for a new note from the header", async () => {
    const { page } = await start();
    await page.getByRole("button", { name: "New Note" }).click();
    await eventually(() => frameCall(page, "editor", "open")).toBe(true);
    expect(await frameCall(page, "editor", "note")).toBeNull();
  });
});
