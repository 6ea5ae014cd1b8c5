// The positions map against the real key-value service of a development host, and the
// local storage fallback when the service cannot be used.
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { mkdirSync, readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { skipWithoutDevhost, startDevhost, type Devhost } from "../tests/devhost";
import { skipWithoutRoot, smallDisks, type SmallDisk } from "../tests/small-disk";

const skip = skipWithoutDevhost("positions tests against the real key-value service");
const noRoot = skipWithoutRoot("the full-disk case of the positions");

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

// After the hook above, so it runs before it: the disk goes before the host's folders.
const mountSmallDisk = smallDisks();

const MAP = { "note-a": { x: 1.25, y: -3 } };
const OTHER = { "tag-x": { x: 7, y: 8 } };

/** The first call of `cmd` is sent only once a call of `until` has been answered, or a second has passed. */
interface Held {
  cmd: string;
  until: string;
}

/**
 * The module on a bridge to a fresh host; with `held`, one call reaches the host late,
 * as a busy service may answer two calls out of order.
 */
async function positionsWith(prepare?: (dataDir: string) => void, held?: Held) {
  host = await startDevhost({ prepare });
  let holding = held !== undefined;
  let answered = () => {};
  const other = new Promise<void>((resolve) => (answered = resolve));
  window.__qvBridge = {
    invoke: async (cmd, args) => {
      if (holding && cmd === held!.cmd) {
        holding = false;
        await Promise.race([other, new Promise((resolve) => setTimeout(resolve, 1000))]);
      }
      const answer = await host!.call(cmd, args);
      if (cmd === held?.until) answered();
      return answer;
    },
  };
  return import("./positions");
}

const notice = async () => (await import("../stores/notices")).useNoticeStore.getState().notice;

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
    const { saveGraphPositions } = await positionsWith(undefined, { cmd: "plugin:store|load", until: "plugin:store|save" });
    await Promise.all([saveGraphPositions(OTHER), saveGraphPositions(MAP)]);
    expect(fileMap(host!)).toEqual(MAP);
  });

  it("reads the map only once the save under way is stored, even when its write reaches the host late", async () => {
    const { loadGraphPositions, saveGraphPositions } = await positionsWith(writeFile(OTHER), {
      cmd: "plugin:store|set",
      until: "plugin:store|get",
    });
    void saveGraphPositions(MAP);
    expect(await loadGraphPositions()).toEqual(MAP);
  });

  it("falls back to the local storage while the file cannot be used", async () => {
    const { loadGraphPositions, saveGraphPositions } = await positionsWith((dataDir) => mkdirSync(join(dataDir, "graph.json")));
    expect(await loadGraphPositions()).toEqual({});
    await saveGraphPositions(MAP);
    expect(JSON.parse(localStorage.getItem("graphPositions")!)).toEqual(MAP);
    expect(await loadGraphPositions()).toEqual(MAP);
    // Read back while the file cannot be opened, the map is kept: nothing to tell.
    expect(await notice()).toBeNull();
  });

  // Needs root: the data folder is a small disk of its own.
  it.skipIf(noRoot)("tells once per run of failures that a position was not stored, on a full disk", async () => {
    let disk = null as SmallDisk | null;
    const { saveGraphPositions } = await positionsWith((dataDir) => {
      disk = mountSmallDisk(dataDir, "1m");
    });
    disk!.fill();
    await saveGraphPositions(MAP);
    const told = await notice();
    expect(told?.message).toMatch(/^Could not store the node's position: .*No space left on device/);
    await saveGraphPositions(OTHER);
    expect(await notice()).toBe(told);

    disk!.free();
    await saveGraphPositions(OTHER);
    expect(fileMap(host!)).toEqual(OTHER);
    expect(await notice()).toBe(told);
    disk!.fill();
    await saveGraphPositions(MAP);
    expect((await notice())?.id).toBe(told!.id + 1);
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
