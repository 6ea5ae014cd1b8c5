import { describe, expect, it } from "vitest";
import { exportedMessage, exportFailedMessage } from "./export-message";
import { readInteger } from "./number-field";

describe("number field", () => {
  it.each([
    ["40", 40],
    ["-3", -3],
    ["+7", 7],
    ["0", 25],
    ["-0", 25],
    ["", 25],
    ["12.9", 12],
    ["1e3", 1],
    ["007", 7],
  ])("%j stores %d", (text, stored) => {
    expect(readInteger(text, 25)).toBe(stored);
  });
});

describe("export message", () => {
  it.each([
    [0, "0.0"],
    [2, "0.0"],
    [1024, "1.0"],
    [1536, "1.5"],
    [10_291, "10.0"],
    [1_048_576, "1024.0"],
  ])("%d bytes read %s KB", (size, kb) => {
    expect(exportedMessage({ path: "/home/u/QuorvanelExports/quorvanel_export_1.md", size })).toBe(
      `Exported to /home/u/QuorvanelExports/quorvanel_export_1.md (${kb} KB)`,
    );
  });

  it("carries the command's error text", () => {
    expect(exportFailedMessage("Cannot find home directory")).toBe("Export failed: Cannot find home directory");
  });
});
