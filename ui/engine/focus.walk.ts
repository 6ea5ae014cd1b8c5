// The focus view in the real engine, as a user goes through it: start a countdown, see it
// tick, pause it, reset it; the focus view and the dashboard's task list kept as
// screenshots in both themes.
import { describe, expect, it } from "vitest";
import { DEFAULT_SETTINGS } from "../stores/app";
import { startApp, waitFor } from "./app";

const shownTime = (text: string) => /\b(\d\d):(\d\d)\b/.exec(text)?.[0] ?? null;

describe("the focus view in the real engine", () => {
  it.each(["dark", "light"] as const)("counts down, pauses and resets in the %s theme", async (theme) => {
    const app = await startApp({ settings: { ...DEFAULT_SETTINGS, theme } });
    await app.openView("Focus");
    await waitFor("the full countdown", async () => shownTime(await app.text()) === "25:00");
    await app.clickText("Start");
    const ticked = await waitFor("a tick", async () => {
      const time = shownTime(await app.text());
      return time !== null && time < "25:00" ? time : null;
    });
    await app.clickText("Pause");
    const paused = shownTime(await app.text());
    expect(paused! <= ticked).toBe(true);
    await new Promise((done) => setTimeout(done, 1500));
    expect(shownTime(await app.text())).toBe(paused);
    await app.keepReport(`focus-${theme}`);
    await app.run(`document.querySelector('[aria-label="Reset"]').click()`);
    await waitFor("the reset countdown", async () => shownTime(await app.text()) === "25:00");

    await app.openView("Dashboard");
    await waitFor("the task list", async () => (await app.text()).includes("No tasks yet"));
    await app.keepReport(`dashboard-${theme}`);
    expect(await app.problems()).toEqual([]);
  });
});
