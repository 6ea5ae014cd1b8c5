// Types the frame, the views and the program's commands share: the view names, the
// model's analysis, the capture save and the export's answer.

export type ViewId = "dashboard" | "notes" | "write" | "search" | "focus" | "graph";

/** The local model's analysis of a text. */
export interface AiResponse {
  summary: string;
  tags: string[];
  entities: string[];
  connections: string[];
}

/**
 * The quick-capture dialog's save: content, analysis, image path, title field. Resolves
 * with whether the note was stored.
 */
export type CaptureSave = (
  content: string,
  analysis?: Partial<AiResponse> | null,
  imagePath?: string | null,
  title?: string | null,
) => Promise<boolean>;

/** What the export command answers: the written file and its size in bytes. */
export interface ExportResult {
  path: string;
  size: number;
}
