// The controls, marks and figures drawn in fixed colours, in Chromium against the
// development host: in the light palette each stands out from what lies behind it
// (contrast of at least 3, read from the screenshot's pixels); in the dark palette each
// keeps the colours it has always had.
import { describe, expect, it } from "vitest";
import { mkdirSync } from "node:fs";
import { join, resolve } from "node:path";
import type { Locator, Page } from "playwright-core";
import { eventually, openView, toastShown } from "./browser";
import { NOTE_CREATED } from "../frame/app";
import { contrasts, type Measure } from "./contrast";
import { appSessions, LONG_TEST_MS, storeNotes } from "./session";

const start = appSessions();

/** Where the screenshots the contrasts were read from are kept, to be looked at. */
const REPORT_DIR = resolve(__dirname, "../../build/browser-report");
const LEAST_CONTRAST = 3;
/** Six views and dialogs in one walk, on a machine busy with other suites. */
const WALK_MS = 3 * LONG_TEST_MS;

/** The dark palette's colours of everything measured: the light palette's own colours must leave these as they are. */
const DARK_COLOURS: Record<string, string> = {
  "Capture": "rgb(255, 255, 255) / rgb(0, 0, 0) / rgb(33, 33, 33)",
  "New Note": "rgb(255, 255, 255) / rgb(0, 0, 0) / rgb(33, 33, 33)",
  "Save": "rgb(255, 255, 255) / rgb(0, 0, 0) / rgb(33, 33, 33)",
  "Start": "rgb(255, 255, 255) / rgb(0, 0, 0) / rgb(33, 33, 33)",
  "Total figure": "rgba(0, 0, 0, 0) / rgb(34, 211, 238) / rgb(33, 33, 33)",
  "Tracked figure": "rgba(0, 0, 0, 0) / rgb(74, 222, 128) / rgb(33, 33, 33)",
  "add task +": "rgb(255, 255, 255) / rgb(0, 0, 0) / rgb(33, 33, 33)",
  "chosen theme's border": "rgba(255, 255, 255, 0.1) / rgb(255, 255, 255) / rgba(255, 255, 255, 0.3)",
  "chosen theme's label": "rgba(255, 255, 255, 0.1) / rgb(255, 255, 255) / rgba(255, 255, 255, 0.3)",
  "done task's checkbox": "rgba(255, 255, 255, 0.1) / rgb(230, 230, 230) / rgba(255, 255, 255, 0.3)",
  "done task's tick": "rgba(0, 0, 0, 0) / rgb(255, 255, 255) / rgb(33, 33, 33)",
  "entities dot": "rgba(255, 255, 255, 0.3) / rgb(230, 230, 230) / rgb(33, 33, 33)",
  "focus ring's track": "rgba(0, 0, 0, 0) / rgb(230, 230, 230) / rgb(33, 33, 33) / rgb(124, 58, 237) / rgb(6, 182, 212) / rgba(255, 255, 255, 0.1) / url(\"#gradient\")",
  "focused field's border": "rgba(28, 28, 28, 0.5) / rgb(230, 230, 230) / rgba(255, 255, 255, 0.3)",
  "logo": "rgb(255, 255, 255) / rgb(230, 230, 230) / rgb(33, 33, 33)",
  "notes dot": "rgb(255, 255, 255) / rgb(230, 230, 230) / rgb(33, 33, 33)",
  "open task's checkbox": "rgba(0, 0, 0, 0) / rgb(230, 230, 230) / rgba(115, 115, 115, 0.3)",
  "other theme's label": "rgba(0, 0, 0, 0) / rgba(255, 255, 255, 0.4) / rgba(255, 255, 255, 0.1) / rgba(255, 255, 255, 0.4)",
  "success toast's text": "rgba(34, 197, 94, 0.2) / rgb(74, 222, 128) / rgba(34, 197, 94, 0.3) / rgb(74, 222, 128)",
  "tags dot": "rgba(255, 255, 255, 0.5) / rgb(230, 230, 230) / rgb(33, 33, 33)",
};

type Theme = "light" | "dark";

const INSERT_TODO = "INSERT INTO todos (id, text, done, note_id, created_at) VALUES ($1, $2, $3, '', $4)";

async function open(theme: Theme) {
  return start({
    settings: { theme },
    colorScheme: theme,
    setup: async (host) => {
      await storeNotes(host, [{ id: "n", title: "A note", tags: ["idea"], entities: ["Ada"] }]);
      await host.exec(INSERT_TODO, ["open", "an open task", 0, "2026-01-02T00:00:00.000Z"]);
      await host.exec(INSERT_TODO, ["done", "a done task", 1, "2026-01-01T00:00:00.000Z"]);
    },
  });
}

/**
 * Waits until the view shown in the main area is fully faded in (the frame fades views
 * from script, which the page's animation list does not hold), then for the page's
 * finite animations (fades, the ring's transition) and two frames more.
 */
const settle = async (page: Page) => {
  await eventually(() =>
    page.evaluate(() => [...document.querySelectorAll("main > *")].every((e) => getComputedStyle(e).opacity === "1")),
  ).toBe(true);
  await page.evaluate(async () => {
    const finite = document.getAnimations().filter((a) => a.effect?.getComputedTiming().endTime !== Infinity);
    await Promise.all(finite.map((a) => a.finished.catch(() => null)));
    await new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done)));
  });
};

const settingsDialog = (page: Page) => page.getByRole("dialog", { name: "Settings" });
const themeButton = (page: Page, label: string) => settingsDialog(page).getByRole("button", { name: label });
const statistic = (page: Page, label: string) => page.getByText(label, { exact: true }).locator("xpath=preceding-sibling::div");
const countDot = (page: Page, i: number) => page.locator("span.rounded-full.h-1\\.5").nth(i);
const ring = (page: Page) => page.locator("svg.h-48");

/** The views a user walks through, with what is measured in each, in the order walked. */
interface Scene {
  scene: string;
  enter: (page: Page) => Promise<void>;
  /** Waits until what is measured is drawn as it stays; the page's finite animations unless given. */
  settled?: (page: Page) => Promise<void>;
  measures: (page: Page, theme: Theme) => Measure[];
}

const SCENES: Scene[] = [
  {
    scene: "dashboard",
    enter: (page) => page.getByRole("button", { name: "Mark as open" }).waitFor(),
    measures: (page) => [
      { name: "logo", target: page.getByText("QV", { exact: true }).locator(".."), sample: "fill" },
      { name: "Capture", target: page.getByRole("button", { name: "Capture" }), sample: "fill" },
      { name: "New Note", target: page.getByRole("button", { name: "New Note", exact: true }), sample: "fill" },
      { name: "add task +", target: page.getByRole("button", { name: "Add task" }), sample: "fill" },
      { name: "open task's checkbox", target: page.getByRole("button", { name: "Mark as done" }), sample: "edge" },
      { name: "done task's checkbox", target: page.getByRole("button", { name: "Mark as open" }), sample: "edge" },
      { name: "done task's tick", target: page.getByRole("button", { name: "Mark as open" }).locator("svg"), sample: "mark" },
    ],
  },
  {
    scene: "settings",
    enter: async (page) => {
      await page.getByRole("button", { name: "Settings", exact: true }).click();
      await settingsDialog(page).waitFor();
    },
    measures: (page, theme) => {
      const [chosen, other] = theme === "light" ? ["Light", "Dark"] : ["Dark", "Light"];
      return [
        { name: "chosen theme's border", target: themeButton(page, chosen), sample: "edge" },
        { name: "chosen theme's label", target: themeButton(page, chosen), sample: "mark" },
        { name: "other theme's label", target: themeButton(page, other), sample: "mark" },
      ];
    },
  },
  {
    scene: "focus",
    enter: async (page) => {
      await settingsDialog(page).getByRole("button", { name: "Close" }).click();
      await settingsDialog(page).waitFor({ state: "detached" });
      await openView(page, "Focus");
      await ring(page).waitFor();
    },
    measures: (page) => [
      // At the start no arc is drawn yet but its round cap at the top: the bottom is track.
      { name: "focus ring's track", target: ring(page), sample: { at: [0.5, 0.95], behind: [0.5, 0.86] } },
      { name: "Start", target: page.getByRole("button", { name: "Start" }), sample: "fill" },
      { name: "Total figure", target: statistic(page, "Total"), sample: "mark" },
      { name: "Tracked figure", target: statistic(page, "Tracked"), sample: "mark" },
    ],
  },
  {
    scene: "graph",
    enter: async (page) => {
      await openView(page, "Graph");
      await countDot(page, 2).waitFor();
    },
    measures: (page) => [
      { name: "notes dot", target: countDot(page, 0), sample: "fill" },
      { name: "tags dot", target: countDot(page, 1), sample: "fill" },
      { name: "entities dot", target: countDot(page, 2), sample: "fill" },
    ],
  },
  {
    scene: "editor",
    enter: async (page) => {
      await openView(page, "Dashboard");
      await page.getByRole("button", { name: "New Note", exact: true }).click();
      await page.getByPlaceholder("Start writing your thoughts...").fill("a thought");
    },
    measures: (page) => [
      { name: "Save", target: page.getByRole("dialog").getByRole("button", { name: "Save" }), sample: "fill" },
      { name: "focused field's border", target: page.getByPlaceholder("Start writing your thoughts..."), sample: "edge" },
    ],
  },
  {
    scene: "toast",
    enter: async (page) => {
      const shown = toastShown(page, NOTE_CREATED);
      await page.getByRole("dialog").getByRole("button", { name: "Save" }).click();
      await shown;
    },
    // The toast leaves after 2.5 s, maybe before the editor's fade-out has ended: read at once.
    settled: async () => {},
    measures: (page) => [{ name: "success toast's text", target: page.getByRole("status"), sample: "text" }],
  },
];

/** The computed colours of an element (background, text, left border) and of its shapes' strokes and stops. */
const coloursOf = (target: Locator) =>
  target.evaluate((element) => {
    const style = getComputedStyle(element);
    const parts = [style.backgroundColor, style.color, style.borderLeftColor];
    for (const shape of element.querySelectorAll("circle, stop")) {
      const own = getComputedStyle(shape);
      parts.push(shape.tagName === "stop" ? own.stopColor : own.stroke);
    }
    return parts.join(" / ");
  });

/** Every measure's contrast and colours in `theme`, walking the scenes; their screenshots are kept. */
async function measureAll(theme: Theme) {
  const { page } = await open(theme);
  mkdirSync(REPORT_DIR, { recursive: true });
  const ratios: Record<string, number> = {};
  const colours: Record<string, string> = {};
  for (const { scene, enter, settled = settle, measures } of SCENES) {
    await enter(page);
    await settled(page);
    const shown = measures(page, theme);
    for (const { name, target } of shown) colours[name] = await coloursOf(target);
    Object.assign(ratios, await contrasts(page, shown, join(REPORT_DIR, `palette-${theme}-${scene}.png`)));
  }
  console.log(`contrast in the ${theme} palette:`, ratios);
  return { ratios, colours };
}

describe("fixed colours in both palettes", () => {
  it("in the light palette every control, mark and figure stands out from what lies behind it", async () => {
    const { ratios } = await measureAll("light");
    const faint = Object.entries(ratios).filter(([, ratio]) => ratio < LEAST_CONTRAST);
    expect(faint).toEqual([]);
  }, WALK_MS);

  it("in the dark palette every one of them keeps its colours", async () => {
    const { colours } = await measureAll("dark");
    expect(colours).toEqual(DARK_COLOURS);
  }, WALK_MS);
});
