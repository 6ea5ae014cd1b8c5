// The notes the web UI makes: the one builder every new or edited note goes through, the
// derived title rule, a captured note and the welcome note.
import { generateId, truncateText } from "../kit/utils";
import type { Note } from "../stores/types";
import type { AiResponse } from "../platform/types";

const TITLE_LENGTH = 60;

/**
 * What a note is built from: its title, content and two times; every other field may be
 * left out or null.
 */
export type NoteParts = Pick<Note, "title" | "content" | "created_at" | "updated_at"> & {
  [K in "id" | "tags" | "entities" | "connections" | "summary" | "source" | "image"]?: Note[K] | null;
};

/**
 * The whole note of `parts`: a new identifier, empty lists and summary and the source
 * "text" where a part is missing. Without an `image` part the note has no `image` key,
 * which the store's update takes as "leave the stored image alone".
 */
export function buildNote(parts: NoteParts): Note {
  const note: Note = {
    id: parts.id ?? generateId(),
    title: parts.title,
    content: parts.content,
    tags: parts.tags ?? [],
    entities: parts.entities ?? [],
    connections: parts.connections ?? [],
    summary: parts.summary ?? "",
    source: parts.source ?? "text",
    created_at: parts.created_at,
    updated_at: parts.updated_at,
  };
  if (parts.image != null) note.image = parts.image;
  return note;
}

/**
 * The title field's text when it is not empty; otherwise the first 60 UTF-16 code
 * units of the content, with "..." when the content is longer.
 */
export function deriveTitle(content: string, title?: string | null): string {
  return title || truncateText(content, TITLE_LENGTH);
}

/** The note a quick capture makes, stamped with `now` for both times. */
export function capturedNote(
  content: string,
  analysis: Partial<AiResponse> | null | undefined,
  imagePath: string | null | undefined,
  title: string | null | undefined,
  now: string,
): Note {
  return buildNote({
    title: deriveTitle(content, title),
    content,
    tags: analysis?.tags,
    entities: analysis?.entities,
    connections: analysis?.connections,
    summary: analysis?.summary,
    source: imagePath ? "screenshot" : "text",
    image: imagePath ?? "",
    created_at: now,
    updated_at: now,
  });
}

export const WELCOME_TITLE = "Welcome to Quorvanel!";
export const WELCOME_CONTENT = [
  "This is your first note.",
  "",
  "Try:",
  "- Capture thoughts with + button",
  "- Connect ideas in Knowledge Graph",
  "- Focus with Pomodoro timer",
  "- Write in the Writing Pad",
  "",
  "Your data stays on your machine.",
].join("\n");

/** The note added when the first read of a page finds no notes; it has no `image`. */
export function welcomeNote(): Note {
  return buildNote({
    title: WELCOME_TITLE,
    content: WELCOME_CONTENT,
    tags: ["welcome", "getting-started"],
    entities: ["Quorvanel"],
    connections: ["Productivity", "Knowledge Management"],
    summary: "Welcome note",
    // One reading of the clock per time, as the welcome note is defined: the two may
    // differ by a millisecond, and nothing compares them.
    created_at: new Date().toISOString(),
    updated_at: new Date().toISOString(),
  });
}
