// One analysis at a time for a dialog, and only for what the dialog still shows: a
// result that comes back after `drop` (the dialog was closed, reset or given another
// note) is thrown away instead of filling whatever the dialog holds by then.
import { useCallback, useRef, useState } from "react";
import type { AiResponse } from "../shell/types";
import { analysisErrorText, requestAnalysis } from "./analysis";

export interface Analysis {
  analysing: boolean;
  /** Runs the analysis of `text`; `apply` gets the result, `fail` the error line's text. */
  analyse: (text: string, apply: (result: AiResponse) => void, fail: (error: string) => void) => Promise<void>;
  /** Forgets the analysis under way: its result is dropped and a new one may start. */
  drop: () => void;
}

export function useAnalysis(): Analysis {
  const [analysing, setAnalysing] = useState(false);
  const current = useRef(0);

  const analyse = useCallback<Analysis["analyse"]>(async (text, apply, fail) => {
    const mine = ++current.current;
    setAnalysing(true);
    try {
      const result = await requestAnalysis(text);
      if (current.current === mine) apply(result);
    } catch (reason) {
      if (current.current === mine) fail(analysisErrorText(reason));
    } finally {
      if (current.current === mine) setAnalysing(false);
    }
  }, []);

  const drop = useCallback(() => {
    current.current++;
    setAnalysing(false);
  }, []);

  return { analysing, analyse, drop };
}
