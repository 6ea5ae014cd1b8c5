// One loadNotes of the web UI's notes store in Chromium through the development host
// (bridge, SQL service, JSON, store update) against the sqlite3 shell dumping the same
// table as JSON, with 10,000 notes; the export of 10,000 generated notes from the page
// (JSON.stringify, the bridge call, export_notes) against its floor: export_notes in
// process, the page's JSON.stringify and Chromium's own upload of the notes text to a
// loopback sink (the upload of the whole call printed beside it); also the main script's
// size, plain and compressed. The sides alternate pass by pass; each figure is printed as
// its median and range.
//   node bench.mjs DEVHOST_BINARY
import { spawnSync } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { createServer, request } from "node:http";
import { brotliCompressSync, gzipSync } from "node:zlib";
import { fileURLToPath } from "node:url";
import { openBarePage } from "../common/bare-chromium.mjs";
import { median, startDevhost as startHost, ui, uiRequire } from "../common/browser.mjs";
import { seedNotes } from "../common/seed.mjs";

const here = fileURLToPath(new URL(".", import.meta.url));
const esbuild = uiRequire("esbuild");

const NOTES = 10_000;
const RUNS = 9;
const QUERY = "SELECT * FROM notes ORDER BY created_at DESC";
const devhostBinary = process.argv[2];
const exportBench = join(devhostBinary, "../../../bench/export/export_bench");
const EXPORT_RUNS = 5;
const LOAD_GOAL = 2;
const EXPORT_GOAL = 1.3;

async function startDevhost(root) {
  const host = await startHost(devhostBinary, root);
  // The host's answer to one call, timed to its last byte, asking for `encoding`.
  const timeCall = (cmd, args, encoding) =>
    new Promise((done, fail) => {
      const start = process.hrtime.bigint();
      const req = request(`${host.origin}/__bridge`, {
        method: "POST",
        agent: false,
        headers: { "Content-Type": "application/json", "X-Bridge-Token": host.token, "Accept-Encoding": encoding },
      }, (res) => {
        res.on("data", () => {});
        res.on("end", () => done(Number(process.hrtime.bigint() - start) / 1e6));
        res.on("error", fail);
      });
      req.on("error", fail);
      req.end(JSON.stringify({ cmd, args }));
    });
  return { ...host, timeCall };
}

// Notes of a realistic size: a paragraph, a few tags, entities and connections.
function realisticNotes() {
  const words = "idea meeting project review garden book travel budget research design code music".split(" ");
  return Array.from({ length: NOTES }, (_, i) => {
    const pick = (n) => Array.from({ length: n }, (_, k) => words[(i * 7 + k * 3) % words.length]);
    const content = `Note ${i}: ` + Array.from({ length: 40 }, (_, k) => words[(i + k) % words.length]).join(" ");
    const at = new Date(Date.UTC(2026, 0, 1) + i * 60_000).toISOString();
    return {
      id: `note-${i}`,
      title: `Title ${i}`,
      content,
      tags: pick(3),
      entities: pick(2),
      connections: pick(2),
      summary: `Summary of note ${i}`,
      source: "text",
      image: "",
      created_at: at,
      updated_at: at,
    };
  });
}

// One sqlite3 -json of the table, timed from its start to its exit.
function timeSqlite(db) {
  const start = process.hrtime.bigint();
  const r = spawnSync("sqlite3", ["-json", db, QUERY], { maxBuffer: 1 << 28 });
  if (r.status !== 0) throw new Error(`sqlite3 failed: ${r.stderr}`);
  return Number(process.hrtime.bigint() - start) / 1e6;
}

// One export_notes of `notesFile`, in a process of its own: its time in milliseconds.
function timeExportInProcess(notesFile, home) {
  const r = spawnSync(exportBench, ["export", notesFile, "1"], { env: { ...process.env, HOME: home } });
  if (r.status !== 0) throw new Error(`export_bench failed: ${r.stderr}`);
  return Number(String(r.stdout).split(" ")[0]) * 1e3;
}

// The page of the host with the notes store, outside Playwright (see bare-chromium.mjs).
// Only the page and the bridge script load: the application's own script stays out, so
// its start-up reads do not run beside the measured ones.
async function openStorePage(host, notesText) {
  const bundle = esbuild.buildSync({
    entryPoints: [join(here, "entry.ts")],
    bundle: true,
    format: "iife",
    minify: true,
    write: false,
    absWorkingDir: ui,
    nodePaths: [join(ui, "node_modules")],
  }).outputFiles[0].text;
  const page = await openBarePage(host.url, { blocked: ["/assets/"] });
  try {
    await page.evaluate((script) => (0, eval)(script), bundle);
    await page.evaluate(async (text) => {
      window.__qvNotes = JSON.parse(text);
      await window.__qvBench.useNoteStore.getState().loadNotes(); // warm-up: opens the database
    }, notesText);
    return page;
  } catch (error) {
    await page.close();
    throw error;
  }
}

// One loadNotes in the page: its time, and how many notes the store then holds.
const timeLoadNotes = (page) =>
  page.evaluate(async () => {
    const store = window.__qvBench.useNoteStore;
    const start = performance.now();
    await store.getState().loadNotes();
    return { ms: performance.now() - start, count: store.getState().notes.length };
  });

// One export from the page: JSON.stringify of the notes, then export_notes through the
// bridge; the time of the first and of the whole.
const timeExportInPage = (page) =>
  page.evaluate(async () => {
    const start = performance.now();
    const notesJson = JSON.stringify(window.__qvNotes);
    const stringify = performance.now() - start;
    await window.__qvBridge.invoke("export_notes", { format: "json", notesJson });
    return { stringify, whole: performance.now() - start };
  });

// A loopback server that reads each request's body and throws it away.
async function startSink() {
  const server = createServer((req, res) => {
    req.on("data", () => {});
    req.on("end", () => res.writeHead(204, { "Access-Control-Allow-Origin": "*" }).end());
  });
  await new Promise((done) => server.listen(0, "127.0.0.1", done));
  return { url: `http://127.0.0.1:${server.address().port}/`, close: () => server.close() };
}

// One upload from the page to `sink`, in the body form the bridge uses for long calls:
// the export's call (its JSON.stringify included) or, with `bare`, the notes text alone.
const timeUploadInPage = (page, sink, bare) =>
  page.evaluate(
    async ({ sink, bare }) => {
      const notesJson = JSON.stringify(window.__qvNotes);
      const start = performance.now();
      const text = bare ? notesJson : JSON.stringify({ id: 1, cmd: "export_notes", args: { format: "json", notesJson } });
      const response = await fetch(sink, { method: "POST", body: new Blob([text]) });
      if (response.status !== 204) throw new Error(`the sink answered ${response.status}`);
      return performance.now() - start;
    },
    { sink, bare },
  );

// Runs every measurement of `steps` once per pass, in turn, the order reversed every other
// pass so that neither side always goes first; each step's times by name.
async function alternate(passes, steps) {
  const times = Object.fromEntries(Object.keys(steps).map((name) => [name, []]));
  for (let pass = 0; pass < passes; pass++) {
    const order = Object.entries(steps);
    if (pass % 2 === 1) order.reverse();
    for (const [name, step] of order) times[name].push(await step());
  }
  return times;
}

function mainScriptSize() {
  const dist = join(here, "../../dist");
  const html = readFileSync(join(dist, "index.html"), "utf8");
  const name = /<script type="module" crossorigin src="\/assets\/([^"]+)"/.exec(html)[1];
  const plain = readFileSync(join(dist, "assets", name));
  return { name, plain: plain.length, brotli: brotliCompressSync(plain).length, gzip: gzipSync(plain, { level: 9 }).length };
}

const root = mkdtempSync(join(tmpdir(), "qv-bench-"));
const host = await startDevhost(root);
try {
  await host.call("plugin:sql|load", { db: "sqlite:quorvanel.db" });
  const db = join(host.data, "quorvanel.db");
  seedNotes(db, realisticNotes());

  const notesFile = join(root, "notes.json");
  const generated = spawnSync("python3", [join(here, "../export/generate_notes.py"), String(NOTES), notesFile]);
  if (generated.status !== 0) throw new Error(`generating notes failed: ${generated.stderr}`);
  const notesText = readFileSync(notesFile, "utf8");

  const select = { db: "sqlite:quorvanel.db", query: QUERY, values: [] };
  const home = join(root, "home");
  const page = await openStorePage(host, notesText);
  const sink = await startSink();
  let load, exported;
  try {
    load = await alternate(RUNS, {
      sqlite: () => timeSqlite(db),
      host: () => host.timeCall("plugin:sql|select", select, "gzip, deflate, br"),
      page: () => timeLoadNotes(page),
    });
    exported = await alternate(EXPORT_RUNS, {
      alone: () => timeExportInProcess(notesFile, home),
      page: () => timeExportInPage(page),
      call: () => timeUploadInPage(page, sink.url, false),
      bare: () => timeUploadInPage(page, sink.url, true),
    });
  } finally {
    await page.close();
    sink.close();
  }
  const counts = new Set(load.page.map((r) => r.count));
  if (counts.size !== 1 || !counts.has(NOTES)) throw new Error(`loadNotes read ${[...counts]} notes, not ${NOTES}`);

  const loadNotes = load.page.map((r) => r.ms);
  const stringify = exported.page.map((r) => r.stringify);
  const whole = exported.page.map((r) => r.whole);
  const figure = (xs) =>
    `${median(xs).toFixed(1)} ms`.padStart(10) + `  (${Math.min(...xs).toFixed(0)}–${Math.max(...xs).toFixed(0)})`;
  const verdict = (met) => (met ? "ok" : "MISSED");
  const ratio = median(loadNotes) / median(load.sqlite);
  console.log(`median (range) of ${RUNS} alternating passes, ${NOTES} notes:`);
  console.log(`  sqlite3 -json                                   ${figure(load.sqlite)}`);
  console.log(`  loadNotes in Chromium via the dev host          ${figure(loadNotes)}  ratio ${ratio.toFixed(2)} (goal: under ${LOAD_GOAL}): ${verdict(ratio < LOAD_GOAL)}`);
  console.log(`  the host's answer to that select (node client)  ${figure(load.host)}`);
  // No host can carry the call faster than Chromium uploads the notes text to a sink that
  // does nothing with it: the goal is set against that floor.
  const floorMs = median(exported.alone) + median(stringify) + median(exported.bare);
  const exportRatio = median(whole) / floorMs;
  console.log(`export of ${NOTES} notes (${(notesText.length / 1e6).toFixed(1)} MB), median (range) of ${EXPORT_RUNS} alternating passes:`);
  console.log(`  from the page, end to end                       ${figure(whole)}`);
  console.log(`  export_notes in process                         ${figure(exported.alone)}`);
  console.log(`  the page's JSON.stringify                       ${figure(stringify)}`);
  console.log(`  the call's upload alone, to a loopback sink     ${figure(exported.call)}`);
  console.log(`  the notes text's upload alone, to the sink      ${figure(exported.bare)}`);
  console.log(`  floor: export_notes + JSON.stringify + the notes text's upload   ${floorMs.toFixed(1)} ms`);
  console.log(`  end to end / floor                              ratio ${exportRatio.toFixed(2)} (goal: at most ${EXPORT_GOAL}): ${verdict(exportRatio <= EXPORT_GOAL)}`);
  const size = mainScriptSize();
  console.log(`main script ${size.name}: ${size.plain} bytes plain, ${size.brotli} Brotli, ${size.gzip} gzip`);
  process.exitCode = ratio < LOAD_GOAL && exportRatio <= EXPORT_GOAL ? 0 : 1;
} finally {
  host.stop();
  rmSync(root, { recursive: true, force: true });
}
