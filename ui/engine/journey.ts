// One journey: the program started in a theme on the seeded notebook, and a screenshot
// kept at every step of interest (in REPORT_DIR/journeys/, pass or fail) after which the page must be free
// of errors and crash panels.
import { expect } from "vitest";
import { join } from "node:path";
import { DEFAULT_SETTINGS } from "../stores/app";
import type { AppSettings } from "../stores/types";
import { REPORT_DIR, reportName, startApp, type App, type StartOptions } from "./app";
import { seedNotebook } from "./notebook";

export const THEMES = ["dark", "light"] as const;
export type JourneyTheme = (typeof THEMES)[number];

/**
 * Bounds that only catch a hang: on a machine loaded by other suites, the graph of a few
 * hundred notes took 11 s to open and its journey 170 s.
 */
export const JOURNEY_TIMEOUT_MS = 420_000;

export interface Journey {
  app: App;
  /**
   * Keeps a screenshot named `label`, then checks the page holds no crash panel and no
   * error but those `expected` (a journey through failures has the page log them).
   */
  step: (label: string, expected?: RegExp[]) => Promise<void>;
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
    step: async (label, expected) => {
      steps += 1;
      await app.keepScreenshot(join(folder, `${String(steps).padStart(2, "0")}-${reportName(label)}.png`));
      await expectUntroubled(app, expected);
    },
  };
}

/** No "View crashed" panel, and nothing went wrong in the page since it loaded but what was `expected`. */
export async function expectUntroubled(app: App, expected: RegExp[] = []): Promise<void> {
  expect(await app.text()).not.toContain("View crashed");
  expect((await app.problems()).filter((problem) => !expected.some((known) => known.test(problem)))).toEqual([]);
}

