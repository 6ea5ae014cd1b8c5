// One loadNotes of the web UI's notes store in Chromium through the development host
// (bridge, SQL service, JSON, store update) against the sqlite3 shell dumping the same
// table as JSON, with 10,000 notes; also the main script's size, plain and compressed.
//   node bench.mjs DEVHOST_BINARY
import { spawnSync } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { request } from "node:http";
import { brotliCompressSync, gzipSync } from "node:zlib";
import { fileURLToPath } from "node:url";
import { bundle, median, startDevhost, withChromium } from "../common/browser.mjs";

const here = fileURLToPath(new URL(".", import.meta.url));

const NOTES = 10_000;
const RUNS = 9;
const QUERY = "SELECT * FROM notes ORDER BY created_at DESC";
const devhostBinary = process.argv[2];

// The host's answer to one call, timed to its last byte, asking for `encoding`.
const timeCall = (host, cmd, args, encoding) =>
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

// Notes of a realistic size: a paragraph, a few tags, entities and connections.
function seedSql() {
  const words = "idea meeting project review garden book travel budget research design code music".split(" ");
  const rows = [];
  for (let i = 0; i < NOTES; i++) {
    const pick = (n) => Array.from({ length: n }, (_, k) => words[(i * 7 + k * 3) % words.length]);
    const content = `Note ${i}: ` + Array.from({ length: 40 }, (_, k) => words[(i + k) % words.length]).join(" ");
    const at = new Date(Date.UTC(2026, 0, 1) + i * 60_000).toISOString();
    const q = (s) => `'${s.replaceAll("'", "''")}'`;
    rows.push(
      `(${q(`note-${i}`)}, ${q(`Title ${i}`)}, ${q(content)}, ${q(JSON.stringify(pick(3)))}, ${q(JSON.stringify(pick(2)))}, ` +
        `${q(JSON.stringify(pick(2)))}, ${q(`Summary of note ${i}`)}, 'text', '', ${q(at)}, ${q(at)})`,
    );
  }
  return (
    "BEGIN;\nINSERT INTO notes (id, title, content, tags, entities, connections, summary, source, image, created_at, updated_at) VALUES\n" +
    rows.join(",\n") +
    ";\nCOMMIT;\n"
  );
}

function timeSqlite(db) {
  const times = [];
  for (let i = 0; i < RUNS; i++) {
    const start = process.hrtime.bigint();
    const r = spawnSync("sqlite3", ["-json", db, QUERY], { maxBuffer: 1 << 28 });
    times.push(Number(process.hrtime.bigint() - start) / 1e6);
    if (r.status !== 0) throw new Error(`sqlite3 failed: ${r.stderr}`);
  }
  return median(times);
}

async function timeLoadNotes(host) {
  const script = bundle(join(here, "entry.ts"));
  return withChromium(host, async (context) => {
    const page = context.pages()[0] ?? (await context.newPage());
    await page.goto(host.url);
    await page.addScriptTag({ content: script });
    return page.evaluate(async (runs) => {
      const store = window.__qvBench.useNoteStore;
      await store.getState().loadNotes(); // warm-up: opens the database
      const times = [];
      for (let i = 0; i < runs; i++) {
        const start = performance.now();
        await store.getState().loadNotes();
        times.push(performance.now() - start);
      }
      times.sort((a, b) => a - b);
      return { median: times[Math.floor(runs / 2)], count: store.getState().notes.length };
    }, RUNS);
  });
}

function mainScriptSize() {
  const dist = join(here, "../../dist");
  const html = readFileSync(join(dist, "index.html"), "utf8");
  const name = /<script type="module" crossorigin src="\/assets\/([^"]+)"/.exec(html)[1];
  const plain = readFileSync(join(dist, "assets", name));
  return { name, plain: plain.length, brotli: brotliCompressSync(plain).length, gzip: gzipSync(plain, { level: 9 }).length };
}

const root = mkdtempSync(join(tmpdir(), "qv-bench-"));
const host = await startDevhost(devhostBinary, root);
try {
  await host.call("plugin:sql|load", { db: "sqlite:quorvanel.db" });
  const db = join(host.data, "quorvanel.db");
  const seeded = spawnSync("sqlite3", [db], { input: seedSql(), maxBuffer: 1 << 28 });
  if (seeded.status !== 0) throw new Error(`seeding failed: ${seeded.stderr}`);

  const sqlite = timeSqlite(db);
  const load = await timeLoadNotes(host);
  if (load.count !== NOTES) throw new Error(`loadNotes read ${load.count} notes, not ${NOTES}`);
  const select = { db: "sqlite:quorvanel.db", query: QUERY, values: [] };
  const answer = async (encoding) => {
    const times = [];
    for (let i = 0; i < 3; i++) times.push(await timeCall(host, "plugin:sql|select", select, encoding));
    return median(times);
  };
  const hostAnswer = await answer("gzip, deflate, br");
  const ratio = load.median / sqlite;
  const ms = (x) => `${x.toFixed(1)} ms`.padStart(10);
  console.log(`sqlite3 -json of ${NOTES} notes (median of ${RUNS})        ${ms(sqlite)}`);
  console.log(`loadNotes in Chromium via the dev host (median of ${RUNS}) ${ms(load.median)}  ratio ${ratio.toFixed(2)} (target: under 2)`);
  console.log(`the host's answer to that select (curl-like client)      ${ms(hostAnswer)}`);
  const size = mainScriptSize();
  console.log(`main script ${size.name}: ${size.plain} bytes plain, ${size.brotli} Brotli, ${size.gzip} gzip`);
  process.exitCode = ratio < 2 ? 0 : 1;
} finally {
  host.stop();
  rmSync(root, { recursive: true, force: true });
}
