// Types the application frame shares with the views it mounts.

export type ViewId = "dashboard" | "notes" | "write" | "search" | "focus" | "graph";

/** The local model's analysis of a text. */
export interface AiResponse {
  summary: string;
  tags: string[];
  entities: string[];
  connections: string[];
}

/** The quick-capture dialog's save: content, analysis, image path, title field. */
export type CaptureSave = (
  content: string,
  analysis?: Partial<AiResponse> | null,
  imagePath?: string | null,
  title?: string | null,
) => void | Promise<void>;

/** What the export command answers: the written file and its size in bytes. */
export interface ExportResult {
  path: string;
  size: number;
}
