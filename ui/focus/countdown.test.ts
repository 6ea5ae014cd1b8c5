import { describe, expect, it } from "vitest";
import { countdownLengths, formatTime, minutesOr, ringDash, tick, trackedMinutes } from "./countdown";
import { nextAmbientSound } from "./sounds";

describe("lengths from the settings", () => {
  it.each([
    ["a set length", 50, 50],
    ["a negative length, kept", -3, -3],
    ["0", 0, 25],
    ["missing", undefined, 25],
    ["not a number", Number.NaN, 25],
    ["a text", "40", 25],
  ])("%s", (_, value, expected) => {
    expect(minutesOr(value, 25)).toBe(expected);
  });

  it("falls back to 25 and 5", () => {
    expect(countdownLengths({ focusDuration: 0, shortBreakDuration: 0 })).toEqual({ focus: 25, shortBreak: 5 });
  });
});

describe("one tick", () => {
  it.each([
    [1500, { finished: false, remaining: 1499 }],
    [2, { finished: false, remaining: 1 }],
    [1, { finished: true }],
    [0, { finished: true }],
    [-180, { finished: true }],
  ])("from %d s", (remaining, expected) => {
    expect(tick(remaining)).toEqual(expected);
  });
});

describe("time text", () => {
  it.each([
    [1500, "25:00"],
    [3600, "60:00"],
    [6000, "100:00"],
    [61, "01:01"],
    [9, "00:09"],
    [0, "00:00"],
  ])("%d s reads %s", (seconds, text) => {
    expect(formatTime(seconds)).toBe(text);
  });
});

describe("ring dash", () => {
  it.each([
    ["a full focus countdown, empty", 1500, 25, "0 283"],
    ["a finished countdown, full", 0, 25, "283 283"],
    ["a default break against the focus length", 300, 25, `${0.8 * 283} 283`],
    ["1500 s against a focus length of 50", 1500, 50, `${0.5 * 283} 283`],
    ["more time than the focus length, never negative", 3000, 25, "0 283"],
  ])("%s", (_, remaining, focusMinutes, dash) => {
    expect(ringDash(remaining, focusMinutes)).toBe(dash);
  });
});

describe("statistics", () => {
  it.each([
    [[], "0m"],
    [[{ duration: 1500 }, { duration: 1500 }, { duration: 59 }], "50m"],
    [[{ duration: 3000 }, { duration: 119 }], "51m"],
  ])("tracked %j", (sessions, text) => {
    expect(trackedMinutes(sessions)).toBe(text);
  });
});

describe("ambient sound choice", () => {
  it.each([
    [null, "rain", "rain"],
    ["rain", "rain", null],
    ["rain", "lofi", "lofi"],
  ])("from %s, a click on %s chooses %s", (current, id, next) => {
    expect(nextAmbientSound(current, id)).toBe(next);
  });
});
