// The notes the frame makes: the derived title rule, a captured note, the welcome note.
import { generateId } from "../kit/utils";
import type { Note } from "../stores/types";
import type { AiResponse } from "../platform/types";

const TITLE_LENGTH = 60;

/**
 * The title field's text when it is not empty; otherwise the first 60 UTF-16 code
 * units of the content, with "..." when the content is longer.
 */
export function deriveTitle(content: string, title?: string | null): string {
  if (title) return title;
  return content.length > TITLE_LENGTH ? content.slice(0, TITLE_LENGTH) + "..." : content;
}

/** The note a quick capture makes, stamped with `now` for both times. */
export function capturedNote(
  content: string,
  analysis: Partial<AiResponse> | null | undefined,
  imagePath: string | null | undefined,
  title: string | null | undefined,
  now: string,
): Note {
  return {
    id: generateId(),
    title: deriveTitle(content, title),
    content,
    tags: analysis?.tags ?? [],
    entities: analysis?.entities ?? [],
    connections: analysis?.connections ?? [],
    summary: analysis?.summary ?? "",
    source: imagePath ? "screenshot" : "text",
    image: imagePath ?? "",
    created_at: now,
    updated_at: now,
  };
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
  return {
    id: generateId(),
    title: WELCOME_TITLE,
    content: WELCOME_CONTENT,
    tags: ["welcome", "getting-started"],
    entities: ["Quorvanel"],
    connections: ["Productivity", "Knowledge Management"],
    summary: "Welcome note",
    source: "text",
    created_at: new Date().toISOString(),
    updated_at: new Date().toISOString(),
  };
}
