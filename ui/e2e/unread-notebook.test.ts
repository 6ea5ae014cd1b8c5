// A notebook that cannot be read, in Chromium against the development host: a database
// that cannot be opened (truncated, on a full disk, in a read-only folder) or that opens
// but cannot be read (damaged). The views say so where the notes would be, never show an
// empty notebook, and come back by themselves once the cause is gone.
import { beforeAll, describe, expect, it } from "vitest";
import { existsSync, readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import type { Page } from "playwright-core";
import { skipWithoutDevhost, startDevhost } from "../tests/devhost";
import { skipWithoutRoot, smallDisks } from "../tests/small-disk";
import { eventually, openView, toastShown } from "./browser";
import { appSessions, storeNotes } from "./session";

const skip = skipWithoutDevhost("browser tests of a notebook that cannot be read");
const noRoot = skipWithoutRoot("the full-disk and read-only cases of a notebook that cannot be read");

const start = appSessions();
// After the sessions' hooks, so a test's disk is unmounted before its folders go.
const mountSmallDisk = smallDisks();

const DB = "quorvanel.db";
const UNREAD = /^Could not read the notebook: \S/;

/** The file of a notebook holding `count` notes, made by a host of its own and closed. */
async function notebookFile(count: number): Promise<Buffer> {
  const host = await startDevhost();
  try {
    await storeNotes(host, Array.from({ length: count }, (_, i) => ({ id: `n${i}`, title: `Note ${i}`, content: "x".repeat(400) })));
    await host.call("plugin:sql|close", {});
    if (existsSync(join(host.dataDir, `${DB}-wal`))) throw new Error("the closed notebook left its write-ahead log");
    return readFileSync(join(host.dataDir, DB));
  } finally {
    await host.stop();
  }
}

let twoNotes: Buffer;
let manyNotes: Buffer;

beforeAll(async () => {
  if (skip) return;
  [twoNotes, manyNotes] = await Promise.all([notebookFile(2), notebookFile(300)]);
});

const alerts = (page: Page) => page.getByRole("alert").filter({ hasText: UNREAD });
const dashboardLine = (page: Page) => page.locator("h1", { hasText: "Dashboard" }).locator("xpath=following-sibling::p").textContent();
const statValues = (page: Page) => page.locator(".grid-cols-4 .text-2xl").allTextContents();
const graphCounts = async (page: Page) =>
  (await page.locator("div:has(> span.rounded-full.h-1\\.5)").allTextContents()).map((text) => text.trim());

/** Every view that shows the notes says the notebook could not be read, with the host's text, and counts nothing. */
async function expectUnreadEverywhere(page: Page): Promise<string> {
  await alerts(page).first().waitFor();
  const told = (await alerts(page).first().textContent())!;
  expect(await dashboardLine(page)).toBe("— notes · — connections");
  expect(await statValues(page)).toEqual(["—", "—", "1", "—"]);
  expect(await page.getByText("No notes yet").count()).toBe(0);

  // Each view once the one left has faded out: its own line, then its own alert.
  await openView(page, "Notes");
  await page.getByText("— total thoughts").waitFor();
  await eventually(() => alerts(page).count()).toBe(1);
  expect(await page.getByText("No notes yet. Start capturing your thoughts!").count()).toBe(0);

  await openView(page, "Search");
  await page.getByPlaceholder(/^Search your second brain/).fill("note");
  await eventually(() => page.getByTestId("search-results").getByRole("alert").count()).toBe(1);
  expect(await page.getByText("No results found").count()).toBe(0);
  await page.getByPlaceholder(/^Search your second brain/).fill("");

  await openView(page, "Graph");
  await page.getByRole("heading", { name: "Knowledge Graph" }).waitFor();
  await eventually(() => alerts(page).count()).toBe(1);
  expect(await page.locator(".react-flow").count()).toBe(0);
  expect(await graphCounts(page)).toEqual(["—", "—", "—"]);
  await openView(page, "Dashboard");
  return told;
}

type Cause = { name: string; root: boolean; prepare: (dataDir: string) => () => void };

const CAUSES: Cause[] = [
  {
    name: "a truncated quorvanel.db",
    root: false,
    prepare: (dataDir) => {
      writeFileSync(join(dataDir, DB), twoNotes.subarray(0, 50));
      return () => writeFileSync(join(dataDir, DB), twoNotes);
    },
  },
  {
    name: "a full disk",
    root: true,
    prepare: (dataDir) => {
      const disk = mountSmallDisk(dataDir, "2m");
      writeFileSync(join(dataDir, DB), twoNotes);
      disk.fill();
      return () => disk.free();
    },
  },
  {
    name: "a read-only folder",
    root: true,
    prepare: (dataDir) => {
      const disk = mountSmallDisk(dataDir, "2m");
      writeFileSync(join(dataDir, DB), twoNotes);
      disk.readOnly(true);
      return () => disk.readOnly(false);
    },
  },
];

describe.skipIf(skip)("a notebook that cannot be read", () => {
  it.each(CAUSES.map((cause) => [cause.name, cause] as const))(
    "with %s is said so in every view, and comes back without a reload once mended",
    async (_name, cause) => {
      if (cause.root && noRoot) return;
      let mend = () => {};
      const { page, host } = await start({ clock: true, prepare: (dataDir) => (mend = cause.prepare(dataDir)) });
      const told = await expectUnreadEverywhere(page);
      // The host's own reason, not a text of the page's.
      expect(told.replace(UNREAD, "")).not.toBe("");

      mend();
      await page.clock.fastForward(15_000);
      await eventually(() => dashboardLine(page)).toBe("2 notes · 0 connections");
      expect(await alerts(page).count()).toBe(0);
      // No welcome note: the first read failed, it did not find the notebook empty.
      expect(await page.getByText("Welcome to Quorvanel!").count()).toBe(0);

      await page.getByRole("button", { name: "Capture", exact: true }).click();
      await page.getByRole("dialog", { name: "Quick Capture" }).getByPlaceholder("What's on your mind?").fill("back again");
      const captured = toastShown(page, "Note captured!");
      await page.getByRole("dialog", { name: "Quick Capture" }).getByRole("button", { name: "Save" }).click();
      await captured;
      await eventually(() => dashboardLine(page)).toBe("3 notes · 0 connections");
      expect(await host.sql("SELECT count(*) AS n FROM notes")).toEqual([{ n: 3 }]);
    },
  );

  it("that opens but is damaged is said so, adds no welcome note, and counts no note saved into it as the whole", async () => {
    // 8 KiB of noise in the middle of the file: the open succeeds, the read does not.
    const damaged = Buffer.from(manyNotes);
    let seed = 7;
    for (let i = 0; i < 8192; i++) damaged[(damaged.length >> 1) + i] = (seed = (seed * 1103515245 + 12345) >>> 0) >>> 24;
    const inserts: string[] = [];
    const { page, host } = await start({
      load: false,
      prepare: (dataDir) => writeFileSync(join(dataDir, DB), damaged),
    });
    page.on("request", (request) => {
      if ((request.postData() ?? "").includes("INSERT INTO notes")) inserts.push(request.postData()!);
    });
    await page.goto(host.url);
    const told = await expectUnreadEverywhere(page);
    expect(told).toMatch(/malformed/);
    expect(inserts).toEqual([]);

    await page.getByRole("button", { name: "New Note" }).click();
    const editor = page.getByRole("dialog", { name: "New Note" });
    await editor.getByPlaceholder("Note title...").fill("Into the damaged file");
    await editor.getByPlaceholder("Start writing your thoughts...").fill("text");
    await editor.getByRole("button", { name: "Save" }).click();
    // Whatever the write's own answer was, the dashboard counts no notebook of one note.
    await eventually(() => inserts.length).toBe(1);
    await page.waitForTimeout(1_000);
    expect(await dashboardLine(page)).toBe("— notes · — connections");
    expect(await alerts(page).count()).toBe(1);
  });
});
