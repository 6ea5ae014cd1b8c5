// The dashboard's task list in Chromium against the development host: adding, ticking,
// unticking and deleting, the counter and the order, checked against the real table.
import { describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import { refuseTrigger, type Devhost } from "../tests/devhost";
import { appSessions } from "./session";
import { gate } from "../tests/gate";
import { eventually } from "./browser";

const start = appSessions();

const field = (page: Page) => page.getByPlaceholder("Add a task...");
const addButton = (page: Page) => page.getByRole("button", { name: "Add task" });
const counter = (page: Page) => page.getByRole("heading", { name: /Tasks/ }).locator("span").textContent();
const shownTasks = (page: Page) => page.locator("li.group span").allTextContents();
const row = (page: Page, text: string) => page.locator("li.group", { hasText: text });
const storedTasks = (host: Devhost) => host.sql<{ text: string; done: number }>("SELECT text, done FROM todos ORDER BY created_at");

async function add(page: Page, text: string, how: "Enter" | "button") {
  await field(page).fill(text);
  if (how === "Enter") await field(page).press("Enter");
  else await addButton(page).click();
  await eventually(() => field(page).inputValue()).toBe("");
}

describe("task list", () => {
  it("adds trimmed tasks by Enter and by the button, and refuses a line of spaces", async () => {
    const { page, host } = await start();
    await page.getByText("No tasks yet").waitFor();
    expect(await counter(page)).toBe("0/0");

    await field(page).fill("   ");
    expect(await addButton(page).isDisabled()).toBe(true);
    await field(page).press("Enter");
    await add(page, "  write the  report ", "Enter");
    await add(page, "call back", "button");

    expect(await storedTasks(host)).toEqual([
      { text: "write the  report", done: 0 },
      { text: "call back", done: 0 },
    ]);
    expect(await shownTasks(page)).toEqual(["call back", "write the  report"]);
    expect(await counter(page)).toBe("2/2");
    expect(await page.evaluate(() => document.activeElement?.getAttribute("placeholder"))).toBe("Add a task...");
  });

  it("keeps a task that could not be stored in its field and says so, until it is stored", async () => {
    const { page, host } = await start();
    await page.getByText("No tasks yet").waitFor();
    await host.exec(refuseTrigger("todos", "INSERT"));
    const notSaved = page.getByRole("alert").filter({ hasText: /^Could not save the task$/ });

    await field(page).fill("renew the passport");
    await field(page).press("Enter");
    await notSaved.waitFor();
    expect(await field(page).inputValue()).toBe("renew the passport");
    expect(await storedTasks(host)).toEqual([]);

    await host.exec("DROP TRIGGER refuse_todos_insert");
    await field(page).press("Enter");
    await eventually(() => field(page).inputValue()).toBe("");
    expect(await notSaved.count()).toBe(0);
    expect(await storedTasks(host)).toEqual([{ text: "renew the passport", done: 0 }]);
  });

  it("adds a task once when Enter is pressed again, or the button clicked, while the first add is stored", async () => {
    const { page, host } = await start();
    await page.getByText("No tasks yet").waitFor();
    const storing = gate();
    const release = gate();
    let inserts = 0;
    await page.route("**/__bridge", async (route) => {
      if ((route.request().postData() ?? "").includes("INSERT INTO todos")) {
        inserts++;
        storing.open();
        await release.opened;
      }
      await route.continue();
    });
    await field(page).fill("pay the rent");
    await field(page).press("Enter");
    await storing.opened;
    await field(page).press("Enter");
    await addButton(page).click();
    // Time for a second insert to reach the host, were one sent.
    await page.waitForTimeout(500);
    release.open();

    await eventually(() => field(page).inputValue()).toBe("");
    expect(inserts).toBe(1);
    expect(await storedTasks(host)).toEqual([{ text: "pay the rent", done: 0 }]);
    expect(await shownTasks(page)).toEqual(["pay the rent"]);
  });

  it("moves ticked tasks below the open ones in creation order and back, counting the open ones", async () => {
    const insert = "INSERT INTO todos (id, text, done, note_id, created_at) VALUES ($1, $2, 0, '', $3)";
    const { page, host } = await start({
      setup: async (host) => {
        await host.exec(insert, ["a", "oldest", "2026-01-01T00:00:00.000Z"]);
        await host.exec(insert, ["b", "middle", "2026-01-02T00:00:00.000Z"]);
        await host.exec(insert, ["c", "newest", "2026-01-03T00:00:00.000Z"]);
      },
    });
    await row(page, "newest").waitFor();
    expect(await counter(page)).toBe("3/3");

    await row(page, "newest").getByRole("button", { name: "Mark as done" }).click();
    await eventually(() => counter(page)).toBe("2/3");
    await row(page, "oldest").getByRole("button", { name: "Mark as done" }).click();
    await eventually(() => counter(page)).toBe("1/3");
    expect(await shownTasks(page)).toEqual(["middle", "newest", "oldest"]);
    expect(await storedTasks(host)).toEqual([
      { text: "oldest", done: 1 },
      { text: "middle", done: 0 },
      { text: "newest", done: 1 },
    ]);

    await row(page, "newest").getByRole("button", { name: "Mark as open" }).click();
    await eventually(() => counter(page)).toBe("2/3");
    expect(await shownTasks(page)).toEqual(["newest", "middle", "oldest"]);
  });

  it("deletes without asking and shows \"No tasks yet\" after the last one", async () => {
    const { page, host } = await start();
    await add(page, "only task", "Enter");
    await row(page, "only task").getByRole("button", { name: "Mark as done" }).click();
    await eventually(() => counter(page)).toBe("0/1");
    await row(page, "only task").getByRole("button", { name: "Mark as open" }).click();
    await eventually(() => counter(page)).toBe("1/1");
    await row(page, "only task").hover();
    await row(page, "only task").getByRole("button", { name: "Delete task" }).click();
    await page.getByText("No tasks yet").waitFor();
    expect(await storedTasks(host)).toEqual([]);
  });

  it("shows the Delete that Tab reaches from the field before Enter deletes with it", async () => {
    const { page, host } = await start();
    await add(page, "keep me in view", "Enter");
    await field(page).click();
    await page.keyboard.press("Tab");
    await page.keyboard.press("Tab");
    const remove = row(page, "keep me in view").getByRole("button", { name: "Delete task" });
    expect(await remove.evaluate((e) => e === document.activeElement)).toBe(true);
    await eventually(() => remove.evaluate((e) => getComputedStyle(e).opacity)).toBe("1");
    await page.keyboard.press("Enter");
    await page.getByText("No tasks yet").waitFor();
    expect(await storedTasks(host)).toEqual([]);
  });

  it("cuts a long task on one line and keeps the whole text", async () => {
    const { page, host } = await start();
    const long = "a task with a text far longer than the row can hold ".repeat(8).trim();
    await add(page, long, "Enter");
    const text = row(page, "a task").locator("span");
    const shape = await text.evaluate((el) => ({
      overflow: getComputedStyle(el).textOverflow,
      cut: el.scrollWidth > el.clientWidth,
      lines: Math.round(el.getBoundingClientRect().height / parseFloat(getComputedStyle(el).lineHeight)),
    }));
    expect(shape).toEqual({ overflow: "ellipsis", cut: true, lines: 1 });
    expect(await storedTasks(host)).toEqual([{ text: long, done: 0 }]);
  });
});
