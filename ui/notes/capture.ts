// Quick capture's rules: the text that stands for a voice recording or a picked image,
// their titles, a failed pick's error line, and the analysis record a save hands over.
import type { AiResponse } from "../platform/types";

export const NO_FILE_DIALOG = "File dialog not available in this context";
// How the host's refusal of a chosen file whose name is not UTF-8 text (it would name no
// file here) begins: a message meant for the user, unlike the dialog's other failures.
export const REFUSED_NAME_OPENING = "The chosen file's name is not valid UTF-8 text";

/** "[Voice recording - N KB]", N the size in KiB rounded to a whole number, halves up. */
export function voiceRecordingContent(bytes: number): string {
  return `[Voice recording - ${Math.round(bytes / 1024)} KB]`;
}

export function voiceRecordingTitle(now: Date): string {
  return `Voice Note ${now.toLocaleTimeString()}`;
}

/** The part of a path after its last "/" or "\", or "screenshot" when that is empty. */
export function imageFileName(path: string): string {
  return path.split(/[/\\]/).pop() || "screenshot";
}

export function imageContent(path: string): string {
  return `[Screenshot: ${imageFileName(path)}]`;
}

export function imageTitle(now: Date): string {
  return `Screenshot - ${now.toLocaleDateString()}`;
}

/** The error line for a failed image pick: the host's refusal of the file's name as it is, else NO_FILE_DIALOG. */
export function imagePickError(reason: unknown): string {
  return typeof reason === "string" && reason.startsWith(REFUSED_NAME_OPENING) ? reason : NO_FILE_DIALOG;
}

/**
 * The analysis a save hands over: only when a summary is held, with the held tags and
 * no entities or connections (the dialog keeps neither).
 */
export function captureAnalysis(summary: string, tags: string[]): AiResponse | null {
  return summary ? { summary, tags, entities: [], connections: [] } : null;
}
