// The analysis both note dialogs offer: `process_with_ai` with the model server and model
// from the settings, and the text the error line shows when it fails.
import { processWithAi, type AnalysisArguments } from "../platform/commands";
import type { AiResponse } from "../platform/types";
import { DEFAULT_SETTINGS, useAppStore } from "../stores/app";
import type { AppSettings } from "../stores/types";

export const AI_UNAVAILABLE = "AI unavailable. Install Ollama: ";
export const OLLAMA_SITE = "https://ollama.com";

/** The command's arguments; an empty endpoint or model setting falls back to its default. */
export function analysisArguments(text: string, settings: AppSettings): AnalysisArguments {
  return {
    text,
    endpoint: settings.ollamaEndpoint || DEFAULT_SETTINGS.ollamaEndpoint,
    model: settings.ollamaModel || DEFAULT_SETTINGS.ollamaModel,
  };
}

/** Asks the model server about `text`, with the settings as they are at this moment. */
export function requestAnalysis(text: string): Promise<AiResponse> {
  return processWithAi(analysisArguments(text, useAppStore.getState().settings));
}

/** The error line for a failed analysis: the command's own text, else where to get the server. */
export function analysisErrorText(reason: unknown): string {
  return typeof reason === "string" ? reason : AI_UNAVAILABLE + OLLAMA_SITE;
}
