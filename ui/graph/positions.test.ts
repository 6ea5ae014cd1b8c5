// The positions map against the real key-value service of a development host, and the
// local storage fallback when the service cannot be used.
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { mkdirSync, readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { skipWithoutDevhost, startDevhost, type Devhost } from "../tests/devhost";

const skip = skipWithoutDevhost("positions tests against the real key-value service");

// Each case starts a host of its own, which takes seconds on a busy machine.
vi.setConfig({ testTimeout: 30_000 });

let host: Devhost | null = null;

beforeEach(() => {
  vi.resetModules();
  localStorage.clear();
});

afterEach(async () => {
  delete window.__qvBridge;
  await host?.stop();
  host = null;
});

const MAP = { "note-a": { x: 1.25, y: -3 } };
const OTHER = { "tag-x": { x: 7, y: 8 } };

/**
 * The module on a bridge to a fresh host. With `slowFirstOpen` the first open's answer is
 * held until another save has been written or a second has passed, as a busy service
 * may answer two opens out of order.
 */
async function positionsWith(prepare?: (dataDir: string) => void, slowFirstOpen = false) {
  host = await startDevhost({ prepare });
  let opens = 0;
  let saved = () => {};
  const otherSave = new Promise<void>((resolve) => (saved = resolve));
  window.__qvBridge = {
    invoke: async (cmd, args) => {
      const answer = await host!.call(cmd, args);
      if (cmd === "plugin:store|save") saved();
      if (slowFirstOpen && cmd === "plugin:store|load" && opens++ === 0)
        await Promise.race([otherSave, new Promise((resolve) => setTimeout(resolve, 1000))]);
      return answer;
    },
  };
  return import("./positions");
}

const fileMap = (host: Devhost) => JSON.parse(readFileSync(join(host.dataDir, "graph.json"), "utf8")).graphPositions;
const writeFile = (value: unknown) => (dataDir: string) =>
  writeFileSync(join(dataDir, "graph.json"), JSON.stringify({ graphPositions: value }));

describe.skipIf(skip)("graph positions in graph.json", () => {
  it("saves the whole map into the file at once and reads it back", async () => {
    const { loadGraphPositions, saveGraphPositions } = await positionsWith(writeFile(OTHER));
    await saveGraphPositions(MAP);
    expect(fileMap(host!)).toEqual(MAP);
    expect(await loadGraphPositions()).toEqual(MAP);
    expect(localStorage.getItem("graphPositions")).toBeNull();
  });

  it.each([
    ["no file", undefined],
    ["an empty map", writeFile({})],
    ["null", writeFile(null)],
    ["a value that is no map", writeFile([1, 2])],
  ])("reads %s as an empty map, whatever the local storage holds", async (_name, prepare) => {
    localStorage.setItem("graphPositions", JSON.stringify(OTHER));
    const { loadGraphPositions } = await positionsWith(prepare);
    expect(await loadGraphPositions()).toEqual({});
  });

  it("stores the map of the last of two quick saves, even when the first save's open answers late", async () => {
    const { saveGraphPositions } = await positionsWith(undefined, true);
    await Promise.all([saveGraphPositions(OTHER), saveGraphPositions(MAP)]);
    expect(fileMap(host!)).toEqual(MAP);
  });

  it("falls back to the local storage while the file cannot be used", async () => {
    const { loadGraphPositions, saveGraphPositions } = await positionsWith((dataDir) => mkdirSync(join(dataDir, "graph.json")));
    expect(await loadGraphPositions()).toEqual({});
    await saveGraphPositions(MAP);
    expect(JSON.parse(localStorage.getItem("graphPositions")!)).toEqual(MAP);
    expect(await loadGraphPositions()).toEqual(MAP);
  });
});

describe("graph positions without the key-value service", () => {
  it.each([
    ["nothing stored", null, {}],
    ["a damaged item", "{not json", {}],
    ["an item that is no map", "42", {}],
    ["a stored map", JSON.stringify(MAP), MAP],
  ])("reads %s", async (_name, item, expected) => {
    if (item !== null) localStorage.setItem("graphPositions", item);
    const { loadGraphPositions } = await import("./positions");
    expect(await loadGraphPositions()).toEqual(expected);
  });
});
