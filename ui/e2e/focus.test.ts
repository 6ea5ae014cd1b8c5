// The focus view in Chromium against the development host, with the page's clock under
// the test's control: ticks, finishing, pause and resume, leaving the view, the ring,
// the statistics and what is recorded in the real database.
import { describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import type { Devhost } from "../tests/devhost";
import { appSessions, type SessionOptions } from "./session";
import { eventually, openView, stepUntil } from "./browser";

const start = appSessions();

/** Opens the focus view and stops the page's clock, so only the test moves time on. */
async function focusView(options: SessionOptions = {}) {
  const session = await start({ clock: true, ...options });
  await openView(session.page, "Focus");
  await session.page.getByRole("heading", { name: "Focus Mode" }).waitFor();
  await session.page.clock.pauseAt((await session.page.evaluate(() => Date.now())) + 1000);
  return session;
}

/** Shows the dashboard for `ms` and opens the focus view again; the switches' motion runs on the page's clock. */
async function leaveFor(page: Page, ms: number) {
  const headings = () => page.getByRole("heading", { name: "Focus Mode" }).count();
  await openView(page, "Dashboard");
  await stepUntil(page, async () => (await headings()) === 0);
  await page.clock.runFor(ms);
  await openView(page, "Focus");
  await stepUntil(page, async () => (await headings()) === 1);
}

const timeText = (page: Page) => page.locator("span.tabular-nums").textContent();
const ringDash = (page: Page) => page.locator('circle[stroke="url(#gradient)"]').getAttribute("stroke-dasharray");
const mainButton = (page: Page, name: "Start" | "Pause" | "Again") => page.getByRole("button", { name, exact: true });
const click = async (page: Page, name: string) => page.getByRole("button", { name, exact: true }).click();
const statistic = (page: Page, label: "Today" | "Total" | "Tracked") =>
  page.getByText(label, { exact: true }).locator("xpath=preceding-sibling::div").textContent();
const sessionRows = (host: Devhost) =>
  host.sql<{ duration: number; started_at: string; ended_at: string }>("SELECT duration, started_at, ended_at FROM sessions");

describe("focus view", () => {
  it("finishes a countdown of 1 s or less at the first tick, 1000 ms after the start", async () => {
    const { page, host } = await focusView({ settings: { focusDuration: -3 } });
    await click(page, "Reset");
    expect(await timeText(page)).toBe("-3:00");
    await click(page, "Start");
    await page.clock.runFor(999);
    expect(await mainButton(page, "Pause").count()).toBe(1);
    await page.clock.runFor(1);
    await mainButton(page, "Again").waitFor();
    expect(await timeText(page)).toBe("00:00");
    expect(await page.getByText("Session Complete!").count()).toBe(1);
    await eventually(async () => (await sessionRows(host)).map((s) => s.duration)).toEqual([1]);
  });

  it("records a finished focus countdown with its real length and counts it at once", async () => {
    const { page, host } = await focusView({ settings: { focusDuration: 1 } });
    expect(await page.getByText("Recent Sessions").count()).toBe(0);
    expect([await statistic(page, "Today"), await statistic(page, "Total"), await statistic(page, "Tracked")]).toEqual([
      "0",
      "0",
      "0m",
    ]);
    await click(page, "Reset");
    await click(page, "Start");
    await page.clock.runFor(59_999);
    expect(await timeText(page)).toBe("00:01");
    await page.clock.runFor(1);
    await mainButton(page, "Again").waitFor();
    expect(await ringDash(page)).toBe("283 283");
    await page.getByText("Session 2").waitFor();
    expect([await statistic(page, "Today"), await statistic(page, "Total"), await statistic(page, "Tracked")]).toEqual([
      "1",
      "1",
      "1m",
    ]);
    await page.getByText("Recent Sessions").waitFor();

    const [row] = await sessionRows(host);
    expect(row.duration).toBe(60);
    expect(Date.parse(row.ended_at) - Date.parse(row.started_at)).toBe(60_000);
  });

  it("runs a break from the partly filled ring, chimes its end and records nothing", async () => {
    const { page, host } = await focusView({ settings: { shortBreakDuration: 1 } });
    const sessionWrites: string[] = [];
    page.on("request", (r) => {
      if ((r.postData() ?? "").includes("INSERT INTO sessions")) sessionWrites.push(r.postData()!);
    });
    await page.evaluate(() => {
      const chimes: unknown[] = [];
      (window as unknown as { chimes: unknown[] }).chimes = chimes;
      const play = HTMLMediaElement.prototype.play;
      HTMLMediaElement.prototype.play = function () {
        chimes.push([this.src.slice(0, 22), this.volume]);
        return play.call(this);
      };
    });
    await click(page, "Take a break (5m)");
    expect(await timeText(page)).toBe("01:00");
    expect(await ringDash(page)).toBe(`${(1 - 60 / 1500) * 283} 283`);
    await click(page, "Start");
    await page.clock.runFor(60_000);
    await mainButton(page, "Again").waitFor();
    expect(await page.getByText("Session Complete!").count()).toBe(1);
    expect(await page.getByText("Session 1").count()).toBe(1);
    expect(await statistic(page, "Today")).toBe("0");
    expect(await page.evaluate(() => (window as unknown as { chimes: unknown[] }).chimes)).toEqual([
      ["data:audio/wav;base64,", 0.3],
    ]);
    // A recorded session is written within moments of the end.
    await new Promise((done) => setTimeout(done, 2_000));
    expect(sessionWrites).toEqual([]);
    expect(await sessionRows(host)).toEqual([]);
  });

  it("starts a fresh second on resuming: a pause after 0.9 s loses that part", async () => {
    const { page } = await focusView();
    expect(await timeText(page)).toBe("25:00");
    await click(page, "Start");
    await page.clock.runFor(900);
    await click(page, "Pause");
    await page.clock.runFor(5_000);
    expect(await timeText(page)).toBe("25:00");
    await click(page, "Start");
    await page.clock.runFor(999);
    expect(await timeText(page)).toBe("25:00");
    await page.clock.runFor(1);
    expect(await timeText(page)).toBe("24:59");
  });

  it("keeps the time while the view is closed and ticks on from it when it opens again", async () => {
    const { page } = await focusView();
    // The clock moves only when the test moves it: the 0.1 s left before a tick below
    // must not pass in real time while the test clicks.
    await page.clock.pauseAt(await page.evaluate(() => Date.now() + 1_000));
    await click(page, "Start");
    // Left 0.1 s before a tick, which falls while the view fades out.
    await page.clock.runFor(3_900);
    expect(await timeText(page)).toBe("24:57");
    await leaveFor(page, 600_000);
    expect(await timeText(page)).toBe("24:57");
    expect(await mainButton(page, "Pause").count()).toBe(1);
    await page.clock.runFor(1_000);
    expect(await timeText(page)).toBe("24:56");
  });

  it("sets F × 60 with \"Again\" and with reset, from any state", async () => {
    const { page } = await focusView({ settings: { focusDuration: 2 } });
    // The first opening keeps the store's 1500 s: against F = 2 the ring is empty.
    expect(await timeText(page)).toBe("25:00");
    expect(await ringDash(page)).toBe("0 283");
    await click(page, "Reset");
    expect(await timeText(page)).toBe("02:00");
    await click(page, "Start");
    await page.clock.runFor(120_000);
    await click(page, "Again");
    expect(await timeText(page)).toBe("02:00");
    expect(await page.getByText("Session Complete!").count()).toBe(0);
    await click(page, "Start");
    await page.clock.runFor(5_000);
    expect(await timeText(page)).toBe("01:55");
    await click(page, "Reset");
    expect(await timeText(page)).toBe("02:00");
    await mainButton(page, "Start").waitFor();
    await page.clock.runFor(3_000);
    expect(await timeText(page)).toBe("02:00");
  });

  it("chooses and clears an ambient sound and flips the focus-mode switch", async () => {
    const { page } = await focusView();
    const pressed = (label: string) => page.getByRole("button", { name: label }).getAttribute("aria-pressed");
    await page.getByRole("button", { name: "Rain" }).click();
    expect(await pressed("Rain")).toBe("true");
    await page.getByRole("button", { name: "Ocean" }).click();
    expect([await pressed("Rain"), await pressed("Ocean")]).toEqual(["false", "true"]);
    await page.getByRole("button", { name: "Ocean" }).click();
    expect(await page.locator('[aria-pressed="true"]').count()).toBe(0);
    await click(page, "Enable Focus Mode");
    await click(page, "Disable Focus Mode");
    await mainButton(page, "Start").waitFor();
    expect(await page.getByRole("button", { name: "Enable Focus Mode" }).count()).toBe(1);
  });

  it("lists only the ten newest of 25 sessions and sums all of them", async () => {
    const insert =
      "INSERT INTO sessions (id, type, duration, completed, started_at, ended_at) VALUES ($1, 'pomodoro', $2, 1, $3, $3)";
    const { page } = await focusView({
      setup: async (host) => {
        for (let i = 0; i < 25; i++)
          await host.exec(insert, [`s${i}`, i === 24 ? 3000 : 1500, new Date(Date.UTC(2026, 0, 1 + i, 9)).toISOString()]);
      },
    });
    await page.getByText("Recent Sessions").waitFor();
    const badges = await page.locator("li .rounded-full").allTextContents();
    expect(badges).toEqual(["50m", ...Array(9).fill("25m")]);
    expect([await statistic(page, "Total"), await statistic(page, "Tracked")]).toEqual(["25", `${24 * 25 + 50}m`]);
    expect(await page.getByText("Session 26").count()).toBe(1);
  });
});
