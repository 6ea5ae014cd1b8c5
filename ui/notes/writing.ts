// The writing pad's rules: its counts, the Markdown insertions at the selection, the
// line-by-line preview, the exported file and the note a save writes.
import { isBlank } from "../kit/utils";
import type { Note } from "../stores/types";
import { buildNote } from "./new-notes";

export const EXPORT_FILE = "writing.md";
export const EXPORT_TYPE = "text/markdown";
export const PREVIEW_HEADING = "Untitled";
export const PAD_TAG = "writing";

/** Pieces of the trimmed text between runs of white space; 0 for a blank text. */
export function countWords(text: string): number {
  return isBlank(text) ? 0 : text.trim().split(/\s+/).length;
}

/** Characters as UTF-16 code units, white space included. */
export function countCharacters(text: string): number {
  return text.length;
}

export interface Edit {
  text: string;
  /** The selection to restore after the change. */
  selectionStart: number;
  selectionEnd: number;
}

/**
 * Replaces the selection [start, end) by prefix + selected text + suffix and selects
 * the same text at its new place (with no selection, the cursor lands between the two).
 */
export function wrapSelection(text: string, start: number, end: number, prefix: string, suffix: string): Edit {
  const selected = text.slice(start, end);
  return {
    text: text.slice(0, start) + prefix + selected + suffix + text.slice(end),
    selectionStart: start + prefix.length,
    selectionEnd: start + prefix.length + selected.length,
  };
}

export const BOLD = { prefix: "**", suffix: "**" } as const;
export const ITALIC = { prefix: "*", suffix: "*" } as const;
export const HEADING = { prefix: "# ", suffix: "" } as const;
export const LIST_MARKER = "- ";

/** Puts "- " at the start of the line that holds `cursor`. */
export function insertListMarker(text: string, cursor: number): string {
  // lastIndexOf treats a negative start as 0, which would find a break at position 0.
  const lineStart = cursor === 0 ? 0 : text.lastIndexOf("\n", cursor - 1) + 1;
  return text.slice(0, lineStart) + LIST_MARKER + text.slice(lineStart);
}

export type PreviewKind = "h1" | "h2" | "h3" | "item" | "bold" | "break" | "paragraph";

export interface PreviewLine {
  kind: PreviewKind;
  text: string;
}

const PREFIXES: [string, PreviewKind][] = [
  ["# ", "h1"],
  ["## ", "h2"],
  ["### ", "h3"],
  ["- ", "item"],
];

/** One line of the preview; nothing inside a line is interpreted. */
export function previewLine(line: string): PreviewLine {
  for (const [prefix, kind] of PREFIXES) {
    if (line.startsWith(prefix)) return { kind, text: line.slice(prefix.length) };
  }
  if (line.startsWith("**") && line.endsWith("**")) return { kind: "bold", text: line.slice(2, -2) };
  if (isBlank(line)) return { kind: "break", text: "" };
  return { kind: "paragraph", text: line };
}

/** The text split at each line break, every line rendered by its rule. */
export function previewLines(text: string): PreviewLine[] {
  return text.split("\n").map(previewLine);
}

/** The downloaded file: the heading line, an empty line, then the text as it stands. */
export function exportContent(text: string): string {
  return `# ${PREVIEW_HEADING}\n\n${text}`;
}

/** Title, content and summary of the pad's note for a save of `text` at `now`. */
export function padFields(text: string, now: Date): Pick<Note, "title" | "content" | "summary"> {
  return {
    title: `Writing - ${now.toLocaleDateString()}`,
    content: text,
    summary: `${countWords(text)} words`,
  };
}

/** The note the pad's first save inserts. */
export function newPadNote(text: string, now: Date): Note {
  const at = now.toISOString();
  return buildNote({ ...padFields(text, now), tags: [PAD_TAG], created_at: at, updated_at: at });
}
