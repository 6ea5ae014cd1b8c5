// The records the web UI holds and stores: notes, settings, focus sessions, tasks.

/** One note; `created_at`/`updated_at` are ISO 8601 UTC texts with milliseconds. */
export interface Note {
  id: string;
  title: string;
  content: string;
  tags: string[];
  entities: string[];
  connections: string[];
  summary: string;
  source: string;
  /** Path of an attached image file; absent or empty when none. */
  image?: string;
  created_at: string;
  updated_at: string;
}

export type Theme = "dark" | "light" | "system";

export interface AppSettings {
  hotkey: string;
  ollamaEndpoint: string;
  ollamaModel: string;
  theme: Theme;
  autoTag: boolean;
  autoSummarize: boolean;
  focusDuration: number;
  shortBreakDuration: number;
  longBreakDuration: number;
  longBreakInterval: number;
  language: string;
}

export type TimerState = "idle" | "running" | "paused" | "completed";

/** The countdown the timer was last set to: a focus countdown or a break, and its length in seconds. */
export interface Countdown {
  kind: "focus" | "break";
  seconds: number;
}

/** One completed focus session; rows read back keep `completed` as the number 1. */
export interface FocusSession {
  id: string;
  type: string;
  duration: number;
  completed: boolean | number;
  started_at: string;
  ended_at: string;
}

/** One task; `note_id` is absent when the task is linked to no note. */
export interface Todo {
  id: string;
  text: string;
  done: boolean;
  note_id?: string;
  created_at: string;
}
