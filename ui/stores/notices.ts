// Failures of the writes that nobody waits for (the settings, the graph positions): the
// store that failed tells the user here, and the frame shows it in its toast.
import { create } from "zustand";

export interface Notice {
  /** New for every notice, so the same text told twice is shown twice. */
  id: number;
  message: string;
}

interface NoticeState {
  notice: Notice | null;
  tell: (message: string) => void;
}

let lastId = 0;

export const useNoticeStore = create<NoticeState>((set) => ({
  notice: null,
  tell: (message) => set({ notice: { id: ++lastId, message } }),
}));

export interface FailureStreak {
  /** A write failed: told on the first failure after a success (or since the page loaded). */
  failed: (error: unknown) => void;
  /** A write was stored: the next failure is told again. */
  succeeded: () => void;
}

/**
 * Tells `message` and the host's error text once per run of failures: a write retried
 * on every keystroke or drag must not repeat the same toast.
 */
export function failureStreak(message: string): FailureStreak {
  let failing = false;
  return {
    failed: (error) => {
      if (!failing) useNoticeStore.getState().tell(`${message}: ${String(error)}`);
      failing = true;
    },
    succeeded: () => {
      failing = false;
    },
  };
}
