// useFocusStore: the focus timer's state and the record of completed sessions in the
// table `sessions`. Unlike the other data stores it opens the database afresh on every
// call, and it counts a finished session even when storing it failed. Only focus
// countdowns are recorded, each with the length it ran; the store keeps which kind of
// countdown is set, so leaving the focus view and coming back does not lose it.
import { create } from "zustand";
import { Database } from "../platform/sql";
import { generateId } from "../kit/utils";
import { DB_URL } from "./db";
import type { Countdown, FocusSession, TimerState } from "./types";

export const INSERT_SESSION =
  "INSERT INTO sessions (id, type, duration, completed, started_at, ended_at) VALUES ($1, $2, $3, $4, $5, $6)";
export const SELECT_SESSIONS = "SELECT * FROM sessions WHERE completed = 1 ORDER BY started_at DESC";

const SAVE_FAILED = "Failed to save session:";
const LOAD_FAILED = "Failed to load sessions:";

const SESSION_SECONDS = 1500;

/** Inserts one session row; never rejects (a failure is logged). */
export async function saveSession(session: FocusSession): Promise<void> {
  try {
    const db = await Database.load(DB_URL);
    await db.execute(INSERT_SESSION, [
      session.id,
      session.type,
      session.duration,
      session.completed ? 1 : 0,
      session.started_at,
      session.ended_at,
    ]);
  } catch (error) {
    console.error(SAVE_FAILED, error);
  }
}

function sameLocalDay(a: Date, b: Date): boolean {
  return a.getFullYear() === b.getFullYear() && a.getMonth() === b.getMonth() && a.getDate() === b.getDate();
}

interface FocusState {
  timerState: TimerState;
  timeRemaining: number;
  currentSession: number;
  isFocusMode: boolean;
  ambientSound: string | null;
  totalToday: number;
  sessions: FocusSession[];
  countdown: Countdown;
  setTimerState: (state: TimerState) => void;
  setTimeRemaining: (seconds: number) => void;
  setIsFocusMode: (on: boolean) => void;
  setAmbientSound: (sound: string | null) => void;
  setCurrentSession: (n: number) => void;
  /** Sets a new countdown, not yet started: its kind, `timeRemaining` its length, the state "idle". */
  setCountdown: (countdown: Countdown) => void;
  loadSessions: () => Promise<void>;
  /** Records one focus session of `seconds` ending now and counts it. */
  completeSession: (seconds: number) => Promise<void>;
  reset: () => void;
}

export const useFocusStore = create<FocusState>((set) => ({
  timerState: "idle",
  timeRemaining: SESSION_SECONDS,
  currentSession: 1,
  isFocusMode: false,
  ambientSound: null,
  totalToday: 0,
  sessions: [],
  countdown: { kind: "focus", seconds: SESSION_SECONDS },

  setTimerState: (timerState) => set({ timerState }),
  setTimeRemaining: (timeRemaining) => set({ timeRemaining }),
  setIsFocusMode: (isFocusMode) => set({ isFocusMode }),
  setAmbientSound: (ambientSound) => set({ ambientSound }),
  setCurrentSession: (currentSession) => set({ currentSession }),
  setCountdown: (countdown) => set({ countdown, timeRemaining: countdown.seconds, timerState: "idle" }),

  loadSessions: async () => {
    try {
      const db = await Database.load(DB_URL);
      const rows = await db.select<FocusSession>(SELECT_SESSIONS);
      const today = new Date();
      const totalToday = rows.filter((s) => sameLocalDay(new Date(s.started_at), today)).length;
      set({ sessions: rows, totalToday, currentSession: rows.length + 1 });
    } catch (error) {
      console.error(LOAD_FAILED, error);
    }
  },

  completeSession: async (seconds) => {
    const session: FocusSession = {
      id: generateId(),
      type: "pomodoro",
      duration: seconds,
      completed: true,
      started_at: new Date(Date.now() - seconds * 1000).toISOString(),
      ended_at: new Date().toISOString(),
    };
    await saveSession(session);
    set((s) => ({
      currentSession: s.currentSession + 1,
      totalToday: s.totalToday + 1,
      sessions: [session, ...s.sessions],
    }));
  },

  reset: () =>
    set({
      timerState: "idle",
      timeRemaining: SESSION_SECONDS,
      countdown: { kind: "focus", seconds: SESSION_SECONDS },
      currentSession: 1,
      isFocusMode: false,
      ambientSound: null,
    }),
}));
