// The focus timer's rules that need no screen: the lengths read from the settings, one
// tick of the countdown, the time text, the ring's dash and the statistics.
import type { AppSettings, FocusSession } from "../stores/types";

export const DEFAULT_FOCUS_MINUTES = 25;
export const DEFAULT_BREAK_MINUTES = 5;

/** A length in minutes from the settings: the value, or `fallback` when it is 0, missing or not a number. */
export function minutesOr(value: unknown, fallback: number): number {
  return typeof value === "number" && !Number.isNaN(value) && value !== 0 ? value : fallback;
}

/** Focus length F and break length B, in minutes. */
export function countdownLengths(settings: Pick<AppSettings, "focusDuration" | "shortBreakDuration">) {
  return {
    focus: minutesOr(settings.focusDuration, DEFAULT_FOCUS_MINUTES),
    shortBreak: minutesOr(settings.shortBreakDuration, DEFAULT_BREAK_MINUTES),
  };
}

/** What one tick does with the remaining time C: finish at 1 s or less, else count down. */
export function tick(remaining: number): { finished: true } | { finished: false; remaining: number } {
  return remaining <= 1 ? { finished: true } : { finished: false, remaining: remaining - 1 };
}

const twoDigits = (n: number) => String(n).padStart(2, "0");

/** "MM:SS"; minutes are not capped (3600 gives 60:00). */
export function formatTime(seconds: number): string {
  return `${twoDigits(Math.floor(seconds / 60))}:${twoDigits(seconds % 60)}`;
}

/** The circumference of the ring's circle of radius 45 (2π × 45 = 282.7), rounded. */
export const RING_CIRCUMFERENCE = 283;

/** Progress against the focus length, whatever is counting down. */
export function progress(remaining: number, focusMinutes: number): number {
  return 1 - remaining / (focusMinutes * 60);
}

/** The progress arc's dash pattern: the filled part, then the whole circumference. */
export function ringDash(remaining: number, focusMinutes: number): string {
  return `${Math.max(0, progress(remaining, focusMinutes) * RING_CIRCUMFERENCE)} ${RING_CIRCUMFERENCE}`;
}

/** Whole minutes of a length in seconds, as the statistics and the session rows show it. */
export const wholeMinutes = (seconds: number) => `${Math.floor(seconds / 60)}m`;

/** Minutes tracked by all sessions, e.g. "75m". */
export function trackedMinutes(sessions: Pick<FocusSession, "duration">[]): string {
  return wholeMinutes(sessions.reduce((sum, s) => sum + s.duration, 0));
}
