// The positions map against the real key-value service of a development host, and the
// local storage fallback when the service cannot be used.
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { mkdirSync, readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { DEVHOST_BINARY, haveDevhost, startDevhost, type Devhost } from "../tests/devhost";

if (!haveDevhost) console.warn(`positions tests against the real key-value service skipped: no development host at ${DEVHOST_BINARY}`);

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

async function positionsWith(prepare?: (dataDir: string) => void) {
  host = await startDevhost({ prepare });
  window.__qvBridge = { invoke: (cmd, args) => host!.call(cmd, args) };
  return import("./positions");
}

const fileMap = (host: Devhost) => JSON.parse(readFileSync(join(host.dataDir, "graph.json"), "utf8")).graphPositions;
const writeFile = (value: unknown) => (dataDir: string) =>
  writeFileSync(join(dataDir, "graph.json"), JSON.stringify({ graphPositions: value }));

describe.skipIf(!haveDevhost)("graph positions in graph.json", () => {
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
