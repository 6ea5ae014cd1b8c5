// A lived-in notebook for the journeys: a few hundred notes of every kind a user ends up
// with (long titles, a URL as a title, unicode and emoji, pictures, empty titles, long
// tags, many tags, links between notes), written straight into the program's real
// quorvanel.db in one transaction and read by the page on a reload.
import { execFileSync } from "node:child_process";
import { copyFileSync, mkdirSync } from "node:fs";
import { join, resolve } from "node:path";
import type { Note } from "../stores/types";
import { sqlText, waitFor, type App } from "./app";

/** How many notes the seed writes; with the welcome note the notebook holds one more. */
export const NOTEBOOK_SIZE = 300;

/**
 * A seeded note without its times (given when it is written); `image` is a path
 * relative to the user's home folder, or "" for none.
 */
export type SeedNote = Required<Omit<Note, "created_at" | "updated_at">>;

const PICTURE = resolve(__dirname, "../../icons/128x128.png");
const PICTURE_PATH = "Pictures/whiteboard.png";

export const EMOJI_TITLE = "🌱 Garden plan for spring 🌷";
export const URL_TITLE =
  "https://example.org/research/papers/2026/knowledge-management/" +
  "spaced-repetition-and-the-forgetting-curve-revisited-with-field-data?utm_source=newsletter&utm_medium=email";
export const LONG_TITLE =
  "A very long title that somebody typed into the title field because they wanted the whole " +
  "thought to be visible at a glance, without opening the note, which is how titles grow";
export const LONG_TAG = "an_extremely_long_tag_without_any_break_that_someone_pasted_from_a_filename";

const MANY_TAGS = Array.from({ length: 24 }, (_, i) => `topic-${String(i + 1).padStart(2, "0")}`);

const TOPICS = ["sourdough", "garden", "reading", "travel", "budget", "running", "piano", "roadmap", "recipes", "journal", "house", "photography"];
const KINDS = ["Notes on", "Ideas for", "Questions about", "Plan for", "Thoughts on", "Log of"];
const PEOPLE = ["Ana", "Ben", "Chloé", "Dmitri", "Eve", "Farah", "Gus", "Hiro"];
const WORDS = ["morning", "quiet", "list", "draft", "weekend", "budget", "plan", "idea", "question", "habit", "step", "review"];

/** The notes a user makes by hand, newest first; the generated ones follow them. */
const SPECIAL: SeedNote[] = [
  note("emoji", EMOJI_TITLE, "Tomatoes 🍅, basil 🌿 and beans. Water every morning ☀️.", { tags: ["garden", "spring"], entities: ["Alice"], connections: ["Seed catalogue"] }),
  note("url", URL_TITLE, "Read later: the study on spacing effects.", { tags: ["reading", "research"] }),
  note("long-title", LONG_TITLE, "Short content under a long title.", { tags: ["writing"] }),
  note("untitled", "", "A thought without a title, written in a hurry on the train.", { tags: ["inbox"] }),
  note("long-tag", "Files from the old laptop", "Renamed everything before the backup.", { tags: [LONG_TAG, "backup"] }),
  note("many-tags", "Conference takeaways", "So many sessions, one tag each.", { tags: MANY_TAGS, entities: ["Berlin"] }),
  note("unicode", "Grüße aus Köln — 東京の夜 · Ελληνικά · مرحبا", "Ünïcödé everywhere: naïve café, 日本語のメモ, Ωμέγα, שלום.", { tags: ["travel", "日本"], entities: ["Köln", "東京"] }),
  note("picture", "Whiteboard photo", "[Image: whiteboard.png]", { tags: ["meeting"], source: "screenshot", image: PICTURE_PATH }),
  note("picture-gone", "Screenshot of the old dashboard", "[Image: old-dashboard.png]", { tags: ["meeting"], source: "screenshot", image: "Pictures/old-dashboard.png" }),
  note("seed-catalogue", "Seed catalogue", "Order before March: 🥕 carrots, 🫘 beans.", { tags: ["garden"], connections: [EMOJI_TITLE] }),
  note("long-content", "Meeting minutes, the long version", minutes(), { tags: ["meeting", "work"], entities: ["Ana", "Ben"], summary: "Everything that was said." }),
  note("roadmap", "Roadmap draft", "The roadmap for next quarter, first pass.", { tags: ["work", "planning"], entities: ["Ana"] }),
];

function note(id: string, title: string, content: string, extra: Partial<SeedNote> = {}): SeedNote {
  return { id: `seed-${id}`, title, content, tags: [], entities: [], connections: [], summary: "", source: "text", image: "", ...extra };
}

function minutes(): string {
  const lines = ["# Weekly meeting", ""];
  for (let i = 1; i <= 80; i++) lines.push(`- Item ${i}: ${WORDS[i % WORDS.length]} with ${PEOPLE[i % PEOPLE.length]}, agreed to follow up.`);
  return lines.join("\n");
}

/** The i-th ordinary note: a topic, mostly a tag or two, now and then a person and a link. */
function generated(i: number): SeedNote {
  const topic = TOPICS[i % TOPICS.length];
  const title = `${KINDS[i % KINDS.length]} ${topic} #${i}`;
  const words = Array.from({ length: 8 + (i % 20) }, (_, k) => WORDS[(i + k * 5) % WORDS.length]);
  return note(`${i}`, title, `${title}: ${words.join(" ")}.`, {
    tags: i % 3 === 2 ? [] : [topic, ...(i % 3 === 0 ? [WORDS[i % WORDS.length]] : [])],
    entities: i % 4 === 0 ? [PEOPLE[i % PEOPLE.length]] : [],
    connections: i % 25 === 0 ? ["Roadmap draft"] : [],
    summary: i % 5 === 0 ? `About ${topic}.` : "",
  });
}

/** Every seeded note, newest first. */
export const NOTEBOOK: SeedNote[] = [
  ...SPECIAL,
  ...Array.from({ length: NOTEBOOK_SIZE - SPECIAL.length }, (_, i) => generated(i + 1)),
];


/** The SQL that writes the notebook: one row per note, three hours apart before `now`. */
function insertScript(home: string, now: number): string {
  const rows = NOTEBOOK.map((n, i) => {
    const at = new Date(now - (i + 1) * 3 * 3_600_000).toISOString();
    const values = [n.id, n.title, n.content, JSON.stringify(n.tags), JSON.stringify(n.entities), JSON.stringify(n.connections), n.summary, n.source, n.image && join(home, n.image), at, at];
    return `(${values.map(sqlText).join(", ")})`;
  });
  return (
    ".timeout 5000\nBEGIN;\n" +
    "INSERT INTO notes (id, title, content, tags, entities, connections, summary, source, image, created_at, updated_at) VALUES\n" +
    rows.join(",\n") +
    ";\nCOMMIT;\n"
  );
}

/**
 * Fills the program's notebook: once the page has made its database (its welcome note
 * is stored), the notes go in beside it and the page is reloaded to read them.
 */
export async function seedNotebook(app: App): Promise<void> {
  await waitFor("the welcome note in quorvanel.db", async () => (await app.sql("SELECT id FROM notes")).length === 1);
  mkdirSync(join(app.folders.home, "Pictures"), { recursive: true });
  copyFileSync(PICTURE, join(app.folders.home, PICTURE_PATH));
  execFileSync("sqlite3", [app.folders.database], { input: insertScript(app.folders.home, Date.now()) });
  await app.reload();
  await waitFor("the page to read the notebook", () =>
    app.run<boolean>("return document.body.innerText.includes(arguments[0])", `${NOTEBOOK_SIZE + 1} notes`),
  );
}
