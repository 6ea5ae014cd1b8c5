import { describe, expect, it } from "vitest";
import { hashString, initialPosition } from "./layout";

describe("hashString", () => {
  // The same hash as Java's String.hashCode, whose values are widely known.
  it.each([
    ["", 0],
    ["abc", 96354],
    ["hello", 99162322],
    ["Hello World", -862545276],
    ["polygenelubricants", -2147483648],
    // Two UTF-16 code units: 0xD83D × 31 + 0xDE00, not the code point 0x1F600.
    ["\u{1F600}", 1772899],
  ])("%j hashes to %d", (text, hash) => {
    expect(hashString(text)).toBe(hash);
  });

  it("stays a signed 32-bit integer for long texts", () => {
    const h = hashString("x".repeat(10_000));
    expect(Number.isInteger(h) && h >= -(2 ** 31) && h < 2 ** 31).toBe(true);
  });
});

describe("initialPosition", () => {
  it.each([
    { key: "abc", n: 1, x: -77.588, y: -106.79 },
    { key: "", n: 1, x: 132, y: 0 },
    // A negative hash gives a negative angle: -36 degrees, the point of 324 degrees.
    { key: "Hello World", n: 0, x: 97.082, y: -70.534 },
  ])("places $key with n = $n at ($x, $y)", ({ key, n, x, y }) => {
    const p = initialPosition(key, n);
    expect(p.x).toBeCloseTo(x, 3);
    expect(p.y).toBeCloseTo(y, 3);
  });

  it.each([
    [0, 120],
    [1, 132],
    [2, 144],
    [19, 348],
    [20, 350],
    [1000, 350],
  ])("with n = %d lies at radius %d", (n, radius) => {
    const p = initialPosition("any key", n);
    expect(Math.hypot(p.x, p.y)).toBeCloseTo(radius, 9);
  });
});
