import { describe, expect, it } from "vitest";
import { DEFAULT_SETTINGS } from "../stores/app";
import { analysisArguments, analysisErrorText } from "./analysis";

describe("analysisArguments", () => {
  it("sends the settings' server and model", () => {
    const settings = { ...DEFAULT_SETTINGS, ollamaEndpoint: "http://10.0.0.2:1", ollamaModel: "m" };
    expect(analysisArguments("t", settings)).toEqual({ text: "t", endpoint: "http://10.0.0.2:1", model: "m" });
  });

  it("falls back to the defaults for empty settings", () => {
    const settings = { ...DEFAULT_SETTINGS, ollamaEndpoint: "", ollamaModel: "" };
    expect(analysisArguments(" t ", settings)).toEqual({ text: " t ", endpoint: "http://localhost:11434", model: "llama3.2" });
  });
});

it.each([
  ["a rejection text as it is", "OLLAMA_EMPTY", "OLLAMA_EMPTY"],
  ["an error object as the install hint", new Error("x"), "AI unavailable. Install Ollama: https://ollama.com"],
  ["nothing as the install hint", undefined, "AI unavailable. Install Ollama: https://ollama.com"],
])("analysisErrorText shows %s", (_name, reason, text) => {
  expect(analysisErrorText(reason)).toBe(text);
});
