// Quick capture and the note editor in Chromium against the real development host (real
// SQLite, the real dialog queue) and a fake model server on loopback; the microphone is
// Chromium's stand-in device.
import { afterAll, afterEach, beforeAll, describe, expect, it, vi } from "vitest";
import { writeFileSync } from "node:fs";
import { join } from "node:path";
import type { Browser, Locator, Page } from "playwright-core";
import { refuseTrigger, startDevhost, type Devhost } from "../tests/devhost";
import { analysisReply, startFakeModel, type FakeModel, type ModelAnswer } from "../tests/fake-model";
import { rowToNote, type NoteRow } from "../stores/notes";
import { FAKE_MICROPHONE, eventually, frameCall, launchChromium, openPage, toastShown, type TestPage } from "./browser";

// Each case walks a user through several steps, on a machine that may be busy.
vi.setConfig({ testTimeout: 60_000 });

let browser: Browser;
let model: FakeModel;
let host: Devhost | null = null;
let opened: TestPage | null = null;

beforeAll(async () => {
  browser = await launchChromium(FAKE_MICROPHONE);
  model = await startFakeModel();
});

afterAll(async () => {
  await browser.close();
  await model.close();
});

afterEach(async () => {
  await opened?.context.close();
  await host?.stop();
  opened = null;
  host = null;
});

interface Start {
  /** The model server address in the settings; the fake model server's unless given. */
  endpoint?: string;
  /** Rows stored before the page loads (no welcome note is added then). */
  notes?: Partial<NoteRow>[];
  permissions?: string[];
}

const MODEL = "test-model";
const CREATED = "2026-01-01T12:00:00.000Z";

async function start(options: Start = {}): Promise<{ host: Devhost; page: Page }> {
  const settings = { ollamaEndpoint: options.endpoint ?? model.endpoint, ollamaModel: MODEL };
  host = await startDevhost({
    prepare: (dataDir) => writeFileSync(join(dataDir, "settings.json"), JSON.stringify({ settings })),
  });
  for (const row of options.notes ?? []) await insertRow(host, row);
  model.requests.length = 0;
  opened = await openPage(browser, host, { permissions: options.permissions });
  await opened.page.goto(host.url);
  // The first read is over once the welcome note is stored (or the stored rows are shown).
  await eventually(() => countNotes(host!)).toBe(Math.max(1, options.notes?.length ?? 0));
  return { host, page: opened.page };
}

async function insertRow(host: Devhost, row: Partial<NoteRow>): Promise<void> {
  const full: NoteRow = {
    id: "n1",
    title: "Stored",
    content: "stored text",
    tags: "[]",
    entities: "[]",
    connections: "[]",
    summary: "",
    source: "text",
    image: "",
    created_at: CREATED,
    updated_at: CREATED,
    ...row,
  };
  await host.exec(
    "INSERT INTO notes (id, title, content, tags, entities, connections, summary, source, image, created_at, updated_at) " +
      "VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11)",
    Object.values(full),
  );
}

const countNotes = async (host: Devhost) => (await host.sql<{ n: number }>("SELECT count(*) AS n FROM notes"))[0].n;
const rowWith = async (host: Devhost, content: string) =>
  (await host.sql<NoteRow>("SELECT * FROM notes WHERE content = $1", [content]))[0];
const storedRow = async (host: Devhost, id: string) => (await host.sql<NoteRow>("SELECT * FROM notes WHERE id = $1", [id]))[0];

const captureDialog = (page: Page) => page.getByRole("dialog", { name: "Quick Capture" });
const toast = (page: Page) => page.getByRole("status");
const tagTexts = (dialog: Locator) => dialog.getByRole("listitem").allTextContents();

/** Opens quick capture from the sidebar, as a user does. */
async function openCapture(page: Page): Promise<Locator> {
  await page.getByRole("button", { name: "Capture", exact: true }).click();
  const dialog = captureDialog(page);
  await eventually(() => dialog.isVisible()).toBe(true);
  return dialog;
}

/** Opens the editor on `note`, or on a new note, through the frame's own callbacks. */
async function openEditor(page: Page, note?: NoteRow): Promise<Locator> {
  if (note) await frameCall(page, "dashboard", "onOpenNote", [rowToNote(note)]);
  else await frameCall(page, "dashboard", "onNewNote");
  const dialog = page.getByRole("dialog", { name: note ? "Edit Note" : "New Note" });
  await eventually(() => dialog.isVisible()).toBe(true);
  return dialog;
}

const captureText = (dialog: Locator) => dialog.getByPlaceholder("What's on your mind?");
const editorText = (dialog: Locator) => dialog.getByPlaceholder("Start writing your thoughts...");
const button = (dialog: Locator, name: string) => dialog.getByRole("button", { name, exact: true });

/** The page's answer to its next analysis call. */
const nextAnalysis = (page: Page) =>
  page.waitForResponse((r) => r.url().endsWith("/__bridge") && (r.request().postData() ?? "").includes("process_with_ai"));

/** A model reply held back long enough for the user to move on first. */
const slowly = (answer: ModelAnswer): ModelAnswer => ({ ...answer, delayMs: 1_500 });

const reply = (summary: string, tags: string[]) =>
  analysisReply({ summary, tags, entities: ["Kept nowhere"], connections: ["Nor this"] });

/** Lets the page handle whatever has just arrived. */
const settle = (page: Page) => page.evaluate(() => new Promise((done) => setTimeout(done, 300)));

describe("quick capture", () => {
  it("analyses a typed text with the settings' model and stores the note with its summary and tags", async () => {
    const { host, page } = await start();
    const dialog = await openCapture(page);
    await captureText(dialog).fill("Deep work needs long quiet blocks");

    model.respond(() => reply("Quiet blocks help deep work.", ["Focus", "work"]));
    await button(dialog, "AI Analyze").click();
    await eventually(() => tagTexts(dialog)).toEqual(["Focus", "work"]);
    await eventually(() => dialog.getByText("Quiet blocks help deep work.").isVisible()).toBe(true);
    const generate = model.requests.find((r) => r.path === "/api/generate")!.body as { model: string; prompt: string };
    expect(generate.model).toBe(MODEL);
    expect(generate.prompt).toContain("Text: Deep work needs long quiet blocks\n\nJSON:");

    // A second analysis with no tags replaces the summary and keeps the tags shown.
    model.respond(() => reply("Second summary.", []));
    await button(dialog, "AI Analyze").click();
    await eventually(() => dialog.getByText("Second summary.").isVisible()).toBe(true);
    expect(await tagTexts(dialog)).toEqual(["Focus", "work"]);

    const captured = toastShown(page, "Note captured!");
    await button(dialog, "Save").click();
    await eventually(() => dialog.isVisible()).toBe(false);
    await captured;
    expect(await rowWith(host, "Deep work needs long quiet blocks")).toMatchObject({
      title: "Deep work needs long quiet blocks",
      tags: '["Focus","work"]',
      entities: "[]",
      connections: "[]",
      summary: "Second summary.",
      source: "text",
      image: "",
    });
  });

  it("saves tags shown without a summary as neither tags nor summary, and titles from the field", async () => {
    const { host, page } = await start();
    const dialog = await openCapture(page);
    await dialog.getByPlaceholder("Title (optional)").fill("My own title");
    await captureText(dialog).fill("x".repeat(61));
    model.respond(() => reply("", ["orphan"]));
    await button(dialog, "AI Analyze").click();
    await eventually(() => tagTexts(dialog)).toEqual(["orphan"]);
    await button(dialog, "Save").click();
    await eventually(() => rowWith(host, "x".repeat(61))).toMatchObject({ title: "My own title", tags: "[]", summary: "" });
  });

  it("disables Save and AI Analyze for content of spaces only", async () => {
    const { page } = await start();
    const dialog = await openCapture(page);
    await captureText(dialog).fill("   \n ");
    expect(await button(dialog, "Save").isDisabled()).toBe(true);
    expect(await button(dialog, "AI Analyze").isDisabled()).toBe(true);
    await captureText(dialog).fill("  a  ");
    expect(await button(dialog, "Save").isEnabled()).toBe(true);
    expect(await button(dialog, "AI Analyze").isEnabled()).toBe(true);
  });

  it("keeps the typed text on the screen and in focus, and Escape does not close it", async () => {
    const { page } = await start();
    const dialog = await openCapture(page);
    expect(await captureText(dialog).evaluate((e) => e === document.activeElement)).toBe(true);
    await page.keyboard.type("line one");
    await page.keyboard.press("Enter");
    await page.keyboard.type("line two");
    await page.keyboard.press("Escape");
    expect(await dialog.isVisible()).toBe(true);
    expect(await captureText(dialog).inputValue()).toBe("line one\nline two");
  });

  it.each([
    ["a POSIX path", "/home/me/Pictures/cat.png"],
    ["a Windows path", "C:\\Users\\me\\Pictures\\cat.png"],
  ])("attaches an image picked through the file dialog: %s", async (_name, path) => {
    const { host, page } = await start();
    const dialog = await openCapture(page);
    await captureText(dialog).fill("typed before");
    await host.queueDialog(path);
    const asked = page.waitForRequest((r) => (r.postData() ?? "").includes("plugin:dialog|open"));
    await button(dialog, "Screenshot").click();
    expect(JSON.parse((await asked).postData()!).args).toEqual({
      options: { multiple: false, filters: [{ name: "Images", extensions: ["png", "jpg", "jpeg", "gif", "bmp"] }] },
    });
    await eventually(() => captureText(dialog).inputValue()).toBe("[Screenshot: cat.png]");
    const today = await page.evaluate(() => new Date().toLocaleDateString());
    expect(await dialog.getByPlaceholder("Title (optional)").inputValue()).toBe(`Screenshot - ${today}`);

    await button(dialog, "Save").click();
    await eventually(() => rowWith(host, "[Screenshot: cat.png]")).toMatchObject({
      title: `Screenshot - ${today}`,
      source: "screenshot",
      image: path,
    });
  });

  it("leaves the capture as it was when the pick is cancelled, and says so when no dialog can be shown", async () => {
    const { host, page } = await start();
    const dialog = await openCapture(page);
    await captureText(dialog).fill("my text");
    await host.queueDialog(null);
    await button(dialog, "Screenshot").click();
    await settle(page);
    expect(await captureText(dialog).inputValue()).toBe("my text");
    expect(await dialog.getByRole("alert").count()).toBe(0);

    await button(dialog, "Screenshot").click();
    await eventually(() => dialog.getByRole("alert").textContent()).toBe("File dialog not available in this context");
    expect(await captureText(dialog).inputValue()).toBe("my text");
  });

  it("reopens a capture whose note could not be stored, holding what it held", async () => {
    const { host, page } = await start();
    await host.exec(refuseTrigger("notes", "INSERT"));
    let dialog = await openCapture(page);
    await host.queueDialog("/pics/kept.png");
    await button(dialog, "Screenshot").click();
    await eventually(() => captureText(dialog).inputValue()).toBe("[Screenshot: kept.png]");
    await dialog.getByPlaceholder("Title (optional)").fill("Kept title");
    model.respond(() => reply("Kept summary.", ["kept"]));
    await button(dialog, "AI Analyze").click();
    await eventually(() => tagTexts(dialog)).toEqual(["kept"]);

    const refused = toastShown(page, "Could not save the note");
    await button(dialog, "Save").click();
    await refused;
    dialog = captureDialog(page);
    await eventually(() => captureText(dialog).inputValue()).toBe("[Screenshot: kept.png]");
    expect(await dialog.getByPlaceholder("Title (optional)").inputValue()).toBe("Kept title");
    expect(await tagTexts(dialog)).toEqual(["kept"]);
    expect(await countNotes(host)).toBe(1);

    await host.exec("DROP TRIGGER refuse_notes_insert");
    const captured = toastShown(page, "Note captured!");
    await button(dialog, "Save").click();
    await captured;
    expect(await rowWith(host, "[Screenshot: kept.png]")).toMatchObject({
      title: "Kept title",
      source: "screenshot",
      image: "/pics/kept.png",
      tags: '["kept"]',
      summary: "Kept summary.",
    });
    await eventually(() => captureDialog(page).isVisible()).toBe(false);
  });

  it("drops an analysis that answers after the dialog was closed; the reopened one analyses afresh", async () => {
    const { host, page } = await start();
    let dialog = await openCapture(page);
    await captureText(dialog).fill("first thought");
    model.respond(() => slowly(reply("Too late.", ["late"])));
    const late = nextAnalysis(page);
    await button(dialog, "AI Analyze").click();
    await eventually(() => button(dialog, "Analyzing...").isDisabled()).toBe(true);
    await button(dialog, "Cancel").click();

    dialog = await openCapture(page);
    await captureText(dialog).fill("second thought");
    expect(await button(dialog, "AI Analyze").isEnabled()).toBe(true);
    await late;
    await settle(page);
    expect(await page.getByText("Too late.").count()).toBe(0);
    expect(await tagTexts(dialog)).toEqual([]);

    model.respond(() => reply("In time.", ["fresh"]));
    await button(dialog, "AI Analyze").click();
    await eventually(() => tagTexts(dialog)).toEqual(["fresh"]);
    await button(dialog, "Save").click();
    await eventually(() => rowWith(host, "second thought")).toMatchObject({ summary: "In time.", tags: '["fresh"]' });
  });

  it("records a voice note: its size in KB becomes the text and it is stored as text", async () => {
    const { host, page } = await start({ permissions: ["microphone"] });
    const dialog = await openCapture(page);
    await captureText(dialog).fill("replaced by the recording");
    await button(dialog, "Voice").click();
    await dialog.getByText("Click to start recording").click();
    await eventually(() => dialog.getByText("Recording... click ■ to stop").isVisible()).toBe(true);
    await page.waitForTimeout(1_500);
    await dialog.getByRole("button", { name: "Stop recording" }).click();

    await eventually(() => captureText(dialog).inputValue()).toMatch(/^\[Voice recording - \d+ KB\]$/);
    const content = await captureText(dialog).inputValue();
    expect(Number(/(\d+) KB/.exec(content)![1])).toBeGreaterThan(0);
    expect(await dialog.getByPlaceholder("Title (optional)").inputValue()).toMatch(/^Voice Note \d/);
    await button(dialog, "Save").click();
    await eventually(() => rowWith(host, content)).toMatchObject({ source: "text", image: "" });
  });

  it("closing while recording ends the recording; reopened, the dialog is empty and in text mode", async () => {
    const { page } = await start({ permissions: ["microphone"] });
    let dialog = await openCapture(page);
    await button(dialog, "Voice").click();
    await dialog.getByText("Click to start recording").click();
    await eventually(() => dialog.getByText("Recording... click ■ to stop").isVisible()).toBe(true);
    await button(dialog, "Close").click();
    dialog = await openCapture(page);
    expect(await captureText(dialog).inputValue()).toBe("");
    await settle(page);
    expect(await captureText(dialog).inputValue()).toBe("");
  });

  it("says so when the microphone is refused", async () => {
    const { page } = await start();
    const dialog = await openCapture(page);
    await button(dialog, "Voice").click();
    await dialog.getByText("Click to start recording").click();
    await eventually(() => dialog.getByRole("alert").textContent()).toBe("Microphone access denied. Check permissions.");
    expect(await dialog.getByText("Click to start recording").isVisible()).toBe(true);
  });
});

describe("note editor", () => {
  it("adds tags trimmed and lower-cased, once each, merges the model's tags and stores a text note", async () => {
    const { host, page } = await start();
    const dialog = await openEditor(page);
    expect(await button(dialog, "Delete").count()).toBe(0);
    await editorText(dialog).fill("A plan for deep work");
    const tagField = dialog.getByPlaceholder("Add tag...");

    await tagField.fill("  Deep Work ");
    await tagField.press("Enter");
    await tagField.fill("DEEP work");
    await button(dialog, "Add").click();
    expect(await tagField.inputValue()).toBe("");
    await tagField.fill("   ");
    await button(dialog, "Add").click();
    await tagField.fill("plans");
    await tagField.press("Enter");
    expect(await tagTexts(dialog)).toEqual(["deep work ×", "plans ×"]);

    model.respond(() => reply("A plan.", ["Deep Work", "focus", "deep work", "focus"]));
    await button(dialog, "AI Analyze").click();
    await eventually(() => tagTexts(dialog)).toEqual(["deep work ×", "plans ×", "Deep Work ×", "focus ×"]);
    expect(await dialog.getByText("AI Summary").isVisible()).toBe(true);
    await dialog.getByText("plans ×").click();

    const created = toastShown(page, "Note created!");
    await button(dialog, "Save").click();
    await created;
    await eventually(() => dialog.isVisible()).toBe(false);
    expect(await rowWith(host, "A plan for deep work")).toMatchObject({
      title: "A plan for deep work",
      tags: '["deep work","Deep Work","focus"]',
      entities: "[]",
      connections: "[]",
      summary: "A plan.",
      source: "text",
      image: "",
    });
  });

  it.each(["Enter", "Delete"])("removes a tag reached by the keyboard with %s", async (key) => {
    const { host, page } = await start({ notes: [{ tags: '["kept","gone"]' }] });
    const dialog = await openEditor(page, await storedRow(host, "n1"));
    await dialog.getByPlaceholder("Add tag...").focus();
    await page.keyboard.press("Shift+Tab");
    expect(await page.evaluate(() => document.activeElement?.textContent)).toBe("gone ×");
    await page.keyboard.press(key);
    await eventually(() => tagTexts(dialog)).toEqual(["kept ×"]);
  });

  it("disables Save and AI Analyze for content of spaces only", async () => {
    const { page } = await start();
    const dialog = await openEditor(page);
    await editorText(dialog).fill("  ");
    expect(await button(dialog, "Save").isDisabled()).toBe(true);
    expect(await button(dialog, "AI Analyze").isDisabled()).toBe(true);
  });

  it("keeps an edited note's image, creation time, links and origin; an unsaved change is dropped", async () => {
    const stored: Partial<NoteRow> = {
      id: "pic",
      title: "A cat",
      content: "[Screenshot: cat.png]",
      tags: '["cat"]',
      entities: '["Cat"]',
      connections: '["Pets"]',
      source: "screenshot",
      image: "/pics/cat.png",
    };
    const { host, page } = await start({ notes: [stored] });
    const row = await storedRow(host, "pic");

    let dialog = await openEditor(page, row);
    await dialog.getByPlaceholder("Note title...").fill("Not kept");
    await button(dialog, "Close").click();
    await eventually(() => dialog.count()).toBe(0);
    dialog = await openEditor(page, row);
    await eventually(() => dialog.getByPlaceholder("Note title...").inputValue()).toBe("A cat");
    expect(await dialog.getByText(/^Updated /).textContent()).toMatch(/^Updated Jan 1, 2026, \d\d:\d\d [AP]M$/);

    await dialog.getByPlaceholder("Note title...").fill("");
    await editorText(dialog).fill("a cat on the sofa");
    const updated = toastShown(page, "Note updated!");
    await button(dialog, "Save").click();
    await updated;
    const saved = await storedRow(host, "pic");
    expect(saved).toMatchObject({
      title: "a cat on the sofa",
      tags: '["cat"]',
      entities: '["Cat"]',
      connections: '["Pets"]',
      source: "screenshot",
      image: "/pics/cat.png",
      created_at: CREATED,
    });
    expect(saved.updated_at > CREATED).toBe(true);
  });

  it("deletes a note at once, without asking and without a toast", async () => {
    const { host, page } = await start({ notes: [{ id: "gone" }, { id: "stays" }] });
    const dialog = await openEditor(page, await storedRow(host, "gone"));
    await button(dialog, "Delete").click();
    await eventually(() => dialog.isVisible()).toBe(false);
    expect(await host.sql("SELECT id FROM notes")).toEqual([{ id: "stays" }]);
    expect(await toast(page).count()).toBe(0);
  });

  it("drops an analysis that answers after the editor moved to another note", async () => {
    const { host, page } = await start({ notes: [{ id: "a", content: "note a" }, { id: "b", content: "note b", tags: '["b"]' }] });
    await openEditor(page, await storedRow(host, "a"));
    const dialog = page.getByRole("dialog", { name: "Edit Note" });
    model.respond(() => slowly(reply("About a.", ["from-a"])));
    const late = nextAnalysis(page);
    await button(dialog, "AI Analyze").click();
    await eventually(() => button(dialog, "Analyzing...").isDisabled()).toBe(true);

    await openEditor(page, await storedRow(host, "b"));
    await eventually(() => editorText(dialog).inputValue()).toBe("note b");
    expect(await button(dialog, "AI Analyze").isEnabled()).toBe(true);
    await late;
    await settle(page);
    expect(await tagTexts(dialog)).toEqual(["b ×"]);
    expect(await dialog.getByText("AI Summary").count()).toBe(0);
  });
});

describe.each([
  ["quick capture", (page: Page) => openCapture(page), captureText],
  ["the note editor", (page: Page) => openEditor(page), editorText],
])("the analysis in %s", (_name, open, text) => {
  it("shows a rejection's text exactly as it came", async () => {
    const { page } = await start();
    const dialog = await open(page);
    await text(dialog).fill("anything");
    // A server answer without a reply field is the analysis' "OLLAMA_EMPTY".
    model.respond(() => ({ body: { error: "model not found" } }));
    await button(dialog, "AI Analyze").click();
    await eventually(() => dialog.getByRole("alert").textContent()).toBe("OLLAMA_EMPTY");
    expect(await button(dialog, "AI Analyze").isEnabled()).toBe(true);
  });

  it("falls back to counting words when no model server answers", async () => {
    const { page } = await start({ endpoint: "http://127.0.0.1:1" });
    const dialog = await open(page);
    await text(dialog).fill("Hello world, wonderful day");
    await button(dialog, "AI Analyze").click();
    await eventually(() => dialog.getByText("4 words captured").isVisible()).toBe(true);
    const tags = (await tagTexts(dialog)).map((t) => t.replace(/ ×$/, ""));
    expect(tags).toEqual(["hello", "wonderful", "world"]);
    expect(await dialog.getByRole("alert").count()).toBe(0);
  });
});
