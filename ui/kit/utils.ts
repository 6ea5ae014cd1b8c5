// Small helpers shared by the kit and the views: class joining, the date form of lists
// and dialogs, identifiers, text shortening and the blank test, and writes run one at a
// time.
import { clsx, type ClassValue } from "clsx";
import { twMerge } from "tailwind-merge";

/** Joins class values; of two utilities of the same group the later one wins. */
export function cn(...inputs: ClassValue[]): string {
  return twMerge(clsx(inputs));
}

const DATE_FORMAT: Intl.DateTimeFormatOptions = {
  month: "short",
  day: "numeric",
  year: "numeric",
  hour: "2-digit",
  minute: "2-digit",
};

// toLocaleString with options makes a formatter on every call (about 2 ms), which a list
// of 40 cards paid on every keystroke. One formatter in UTC, handed the moment moved by
// the local offset at that moment, writes the same wall-clock text in whatever zone the
// page is in now. The offset comes in whole minutes, as every zone's is from 1972 on;
// earlier moments (and invalid dates) take the slow way. A formatter made once in the
// local zone would be the plain form, but it keeps the zone it was made in, and the zone
// tests change the zone between rows of one process.
const UTC_DATE = new Intl.DateTimeFormat("en-US", { ...DATE_FORMAT, timeZone: "UTC" });
const MINUTE_MS = 60_000;
const WHOLE_MINUTES_FROM_MS = Date.UTC(1972, 0, 2);
const LAST_MS = 8.64e15;

/**
 * A date in US English short form in the local time zone, e.g. "Dec 13, 2026, 09:05 PM".
 * A value the date constructor cannot read gives the engine's invalid-date text.
 */
export function formatDate(value: string | number | Date): string {
  const date = new Date(value);
  const wallClock = date.getTime() - date.getTimezoneOffset() * MINUTE_MS;
  if (wallClock >= WHOLE_MINUTES_FROM_MS && wallClock <= LAST_MS) return UTC_DATE.format(wallClock);
  return date.toLocaleString("en-US", DATE_FORMAT);
}

/**
 * A random version 4 UUID; where the page has no UUID generator (an insecure context),
 * the base-36 digits of a random number instead.
 */
export function generateId(): string {
  const uuid = globalThis.crypto?.randomUUID;
  if (typeof uuid === "function") return uuid.call(globalThis.crypto);
  return Math.random().toString(36).substring(2);
}

const GRAPHEMES = new Intl.Segmenter(undefined, { granularity: "grapheme" });

/**
 * The text itself when it has at most n UTF-16 code units, else at most its first n and
 * "...": the cut falls where one character ends, so no emoji is split into halves and no
 * accent or joined emoji part is parted from what it belongs to.
 */
export function truncateText(text: string, n: number): string {
  return text.length <= n ? text : text.slice(0, characterEnd(text, n)) + "...";
}

/** The last place at or before unit n of `text` that parts no character. */
function characterEnd(text: string, n: number): number {
  // Whether a character ends at n depends on what comes before n and on the whole
  // character after it (at most two units), so the rest of a long text is not read.
  const start = GRAPHEMES.segment(text.slice(0, n + 2)).containing(n)!.index;
  if (start > 0 || n === 0) return start;
  // One character longer than n units (a letter under a pile of marks): keep whole code
  // points of it rather than nothing.
  const high = text.charCodeAt(n - 1);
  return high >= 0xd800 && high <= 0xdbff ? n - 1 : n;
}

/** True when nothing but white space is left after trimming both ends. */
export function isBlank(text: string): boolean {
  return text.trim() === "";
}

/** A write run in turn, and a way to wait for the writes asked for so far. */
export interface InTurn<A extends unknown[], R> {
  (...args: A): Promise<R>;
  /** Settles once every call made so far has settled; never rejects. */
  idle(): Promise<void>;
}

/**
 * `write` run one call at a time, in the order of the calls: each starts once the one
 * before it has settled, so the value handed over last is the one stored last. The
 * returned promise settles with that call's own write.
 */
export function oneAtATime<A extends unknown[], R = void>(write: (...args: A) => Promise<R>): InTurn<A, R> {
  let last: Promise<void> = Promise.resolve();
  const inTurn = (...args: A) => {
    const run = last.then(() => write(...args));
    // A failed write must not hold back the ones after it.
    last = run.then(
      () => undefined,
      () => undefined,
    );
    return run;
  };
  return Object.assign(inTurn, { idle: () => last });
}
