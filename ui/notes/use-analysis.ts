// One analysis at a time for a dialog, and only for what the dialog still shows: a
// result that comes back after `drop` (the dialog was closed, reset or given another
// note) is thrown away instead of filling whatever the dialog holds by then.
import { useCallback, useRef, useState } from "react";
import type { AiResponse } from "../platform/types";
import { isBlank } from "../kit/utils";
import { analysisErrorText, requestAnalysis } from "./analysis";

export interface Analysis {
  analysing: boolean;
  /**
   * Analyses `text` unless it is blank: clears the error line, then hands the result to
   * `apply` or the failure's text to the error line.
   */
  analyse: (text: string, apply: (result: AiResponse) => void) => Promise<void>;
  /** Forgets the analysis under way: its result is dropped and a new one may start. */
  drop: () => void;
}

/** `setError` sets the dialog's error line. */
export function useAnalysis(setError: (error: string) => void): Analysis {
  const [analysing, setAnalysing] = useState(false);
  const current = useRef(0);

  const analyse = useCallback<Analysis["analyse"]>(
    async (text, apply) => {
      if (isBlank(text)) return;
      const mine = ++current.current;
      setAnalysing(true);
      setError("");
      try {
        const result = await requestAnalysis(text);
        if (current.current === mine) apply(result);
      } catch (reason) {
        if (current.current === mine) setError(analysisErrorText(reason));
      } finally {
        if (current.current === mine) setAnalysing(false);
      }
    },
    [setError],
  );

  const drop = useCallback(() => {
    current.current++;
    setAnalysing(false);
  }, []);

  return { analysing, analyse, drop };
}
