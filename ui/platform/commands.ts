// Client of the program's own commands, the ones the page calls: the analysis, the
// model server's connection test, the export and the image read. The host services'
// clients sit beside this one.
import { invoke } from "./bridge";
import type { AiResponse, ExportResult } from "./types";

const PROCESS_WITH_AI = "process_with_ai";
const CHECK_OLLAMA = "check_ollama";
const EXPORT_NOTES = "export_notes";
const READ_IMAGE_BASE64 = "read_image_base64";

export type AnalysisArguments = {
  text: string;
  endpoint: string;
  model: string;
};

export type ExportFormat = "markdown" | "json";

/** The model's summary, tags, entities and related topics for `text`. */
export function processWithAi(args: AnalysisArguments): Promise<AiResponse> {
  return invoke<AiResponse>(PROCESS_WITH_AI, args);
}

/** Whether the model server at `endpoint` answers. */
export function checkOllama(endpoint: string): Promise<boolean> {
  return invoke<boolean>(CHECK_OLLAMA, { endpoint });
}

/** Writes the notes (their JSON text) to a new file in the export folder. */
export function exportNotes(format: ExportFormat, notesJson: string): Promise<ExportResult> {
  return invoke<ExportResult>(EXPORT_NOTES, { format, notesJson });
}

/** The file at `path` as a data URL. */
export function readImageBase64(path: string): Promise<string> {
  return invoke<string>(READ_IMAGE_BASE64, { path });
}
