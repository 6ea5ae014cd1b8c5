// One journey: the program started in a theme on the seeded notebook, its views opened
// through the sidebar until their heading shows, and a screenshot kept at every step
// of interest (in REPORT_DIR/journeys/, pass or fail) after which the page must be free
// of errors and crash panels.
import { expect } from "vitest";
import { join } from "node:path";
import { DEFAULT_SETTINGS } from "../stores/app";
import type { AppSettings } from "../stores/types";
import { REPORT_DIR, reportName, startApp, waitFor, type App, type StartOptions, type ViewLabel } from "./app";
import { seedNotebook } from "./notebook";

export const THEMES = ["dark", "light"] as const;
export type JourneyTheme = (typeof THEMES)[number];

/**
 * Bounds that only catch a hang: on a machine loaded by other suites, the graph of a few
 * hundred notes took 11 s to open and its journey 170 s.
 */
export const JOURNEY_TIMEOUT_MS = 420_000;
const VIEW_WAIT_MS = 45_000;

/** Each view's heading, the sign that it opened. */
export const VIEW_HEADINGS: Record<ViewLabel, string> = {
  Dashboard: "Dashboard",
  Notes: "Notes",
  Write: "Writing Pad",
  Search: "Search",
  Focus: "Focus Mode",
  Graph: "Knowledge Graph",
};

export interface Journey {
  app: App;
  /** Keeps a screenshot named `label`, then checks the page holds no error and no crash panel. */
  step: (label: string) => Promise<void>;
}

export interface JourneyOptions extends Omit<StartOptions, "settings"> {
  /** Laid over the defaults and the journey's theme. */
  settings?: Partial<AppSettings>;
}

/** Starts the program in `theme` on the seeded notebook. */
export async function startJourney(name: string, theme: JourneyTheme, options: JourneyOptions = {}): Promise<Journey> {
  const app = await startApp({ ...options, settings: { ...DEFAULT_SETTINGS, theme, ...options.settings } });
  await seedNotebook(app);
  const folder = join(REPORT_DIR, "journeys", reportName(`${name}-${theme}`));
  let steps = 0;
  return {
    app,
    step: async (label) => {
      steps += 1;
      await app.keepScreenshot(join(folder, `${String(steps).padStart(2, "0")}-${reportName(label)}.png`));
      await expectUntroubled(app);
    },
  };
}

/** No "View crashed" panel, and nothing went wrong in the page since it loaded. */
export async function expectUntroubled(app: App): Promise<void> {
  expect(await app.text()).not.toContain("View crashed");
  expect(await app.problems()).toEqual([]);
}

// What the main area shows: its one view's heading, or what it shows instead. The opacity
// is told, not required: on a machine loaded by other suites the engine was seen holding a
// view's fade-in at 0 for the 45 s of the wait, and finishing it for the next screenshot.
const SHOWN_VIEW = `
const views = [...document.querySelector("main").children];
if (views.length !== 1) return views.length + " views";
const heading = views[0].querySelector("h1");
return (heading ? JSON.stringify(heading.textContent.trim()) : "no heading") + " at opacity " + getComputedStyle(views[0]).opacity;
`;

/** Waits until the main area shows the one view whose heading is `heading`. */
export function viewShown(app: App, heading: string): Promise<boolean> {
  return waitFor(`the view "${heading}"`, async () => {
    const shown = await app.run<string>(SHOWN_VIEW);
    if (!shown.startsWith(`${JSON.stringify(heading)} at`)) throw new Error(`the main area shows ${shown}`);
    return true;
  }, VIEW_WAIT_MS);
}

/** Opens a view through the sidebar and waits until its heading shows. */
export async function openView(app: App, label: ViewLabel): Promise<void> {
  await app.openView(label);
  await viewShown(app, VIEW_HEADINGS[label]);
}
