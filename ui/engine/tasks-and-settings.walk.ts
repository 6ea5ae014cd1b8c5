// The task list and the settings dialog in the real engine: tasks that outlive a
// restart in their order, both exports read back from the home folder, and the
// download link reaching the user's default browser.
import { describe, expect, it } from "vitest";
import { readdirSync } from "node:fs";
import { join } from "node:path";
import { WELCOME_CONTENT } from "../notes/new-notes";
import { startApp, waitFor, type App } from "./app";
import { installFakeBrowser, openedAddresses } from "./fake-browser";

const ENTER = "\uE007";
const FIELD = 'input[placeholder="Add a task..."]';

/** The tasks as listed, top to bottom, each with whether it is done. */
const listedTasks = (app: App) =>
  app.run<[string, boolean][]>(
    `return [...document.querySelectorAll("li.group")].map((li) =>
       [li.querySelector("span").textContent, li.querySelector("button").getAttribute("aria-label") === "Mark as open"])`,
  );

async function addTask(app: App, text: string) {
  await app.type(FIELD, text + ENTER);
  await waitFor(`"${text}" listed`, async () => (await listedTasks(app)).some(([t]) => t === text));
}

describe("task list and settings dialog in the real engine", () => {
  it("keeps two tasks across a restart, exports both formats and opens the download page in the browser", async () => {
    let log = "";
    const app = await startApp({ prepare: (folders) => (log = installFakeBrowser(folders)) });

    await addTask(app, "first task");
    await addTask(app, "second task");
    await app.session.click(
      await app.find("xpath", `//li[.//span[text()="first task"]]//button[@aria-label="Mark as done"]`),
    );
    await waitFor("the first task done", async () => (await app.sql("SELECT id FROM todos WHERE done = 1")).length === 1);
    const shown = [
      ["second task", false],
      ["first task", true],
    ];
    expect(await listedTasks(app)).toEqual(shown);

    await app.restart();
    await waitFor("the tasks read back", async () => (await listedTasks(app)).length === 2);
    expect(await listedTasks(app)).toEqual(shown);
    expect(await app.sql("SELECT text, done, note_id FROM todos ORDER BY created_at")).toEqual([
      { text: "first task", done: 1, note_id: "" },
      { text: "second task", done: 0, note_id: "" },
    ]);

    await app.clickText("Settings");
    await app.clickText("Export Markdown");
    const markdown = await app.exportedFile();
    await app.clickText("Export JSON");
    const json = await app.exportedFile(markdown);
    const folder = join(app.folders.home, "QuorvanelExports");
    expect([markdown, json].map((path) => path.slice(0, folder.length + 1))).toEqual([`${folder}/`, `${folder}/`]);
    expect(readdirSync(folder).sort()).toEqual([markdown, json].map((path) => path.slice(folder.length + 1)).sort());
    expect(app.readFile(markdown)).toContain("Welcome to Quorvanel!");
    expect(JSON.parse(app.readFile(json)).map((note: { content: string }) => note.content)).toEqual([WELCOME_CONTENT]);

    await app.clickText("Download Ollama →");
    await waitFor("the browser given the address", () => openedAddresses(log).length > 0);
    // Room for a second opening, had the link also opened a window of its own.
    await new Promise((done) => setTimeout(done, 1_000));
    expect(openedAddresses(log)).toEqual(["https://ollama.com/download"]);
    expect(await app.problems()).toEqual([]);
  });
});
