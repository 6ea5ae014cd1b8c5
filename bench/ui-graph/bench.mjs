// The knowledge graph view in Chromium, with 1,000 notes of 5 tags and 3 entities each
// (QV_BENCH_NOTES=10000 for the larger notebook) read through the development host,
// against a baseline page that hands the canvas library the same nodes and edges
// directly (its default nodes holding the view's label row in the view's node box, so of
// the same size; no derivation):
//   1. opening the view until every node of the canvas is drawn,
//   2. one re-derivation after the periodic re-read of the notes (a new, equal list),
//   3. the frame time while nothing happens (the animated edges keep drawing),
//   4. a click on a note until the side panel shows it (the baseline: until the node
//      is drawn selected, for reference; the goal is absolute),
//   5. the frame time while a node is dragged.
// Both pages carry the same stylesheet, the graph's colour variables, edge defaults and
// canvas furniture (dots, controls, minimap), on a canvas of the same size.
//   node bench.mjs DEVHOST_BINARY
import { mkdtempSync, readdirSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { fileURLToPath } from "node:url";
import { bundle, median, startDevhost, withChromium } from "../common/browser.mjs";
import { seedNotes } from "../common/seed.mjs";
import { ENTITIES, graphNotes, TAGS } from "./notes.mjs";

const here = fileURLToPath(new URL(".", import.meta.url));
const dist = join(here, "../../dist");
const NOTES = Number(process.env.QV_BENCH_NOTES ?? 1000);
// One run of each side by default: the canvas is the largest case of the benches, and a
// run takes minutes on a slow machine (QV_BENCH_RUNS for more, alternating their order).
const RUNS = Number(process.env.QV_BENCH_RUNS ?? 1);
// A click's answer is waited for this long: far past its goal, it is reported as not shown.
const CLICK_LIMIT_MS = 30_000;
const DRAG_MOVES = 10;
// Past this a step has missed its goal many times over: the run ends there.
const STEP_LIMIT_MS = 120_000;
const LATE = Symbol("late");
// Each figure's goal: a ratio to the baseline, or a time in ms (`absolute`).
const GOALS = {
  open: { ratio: 1.5 },
  reread: { ratio: 1.5 },
  idle: { ratio: 1.2 },
  click: { absolute: 100 },
  drag: { ratio: 1.2 },
};
const IDLE_MS = 3000;
const devhostBinary = process.argv[2];
// With QV_BENCH_UNBLURRED=1 a third side, the view with its nodes' backdrop blur taken
// off, shows how much of each figure that blur holds (printed only, no goal).
const UNBLURRED_CSS = ".graph-node-wrapper { backdrop-filter: none !important; }";
const SIDES = process.env.QV_BENCH_UNBLURRED === "1" ? ["baseline", "ours", "unblurred"] : ["baseline", "ours"];

/** A fresh page with the stylesheet, a full-window container and the bench script. */
async function freshPage(context, host, script, extraCss) {
  const page = await context.newPage();
  await page.goto(host.url);
  const css = readdirSync(join(dist, "assets")).find((name) => name.endsWith(".css"));
  await page.addStyleTag({ path: join(dist, "assets", css) });
  if (extraCss) await page.addStyleTag({ content: extraCss });
  await page.evaluate(() => {
    document.body.innerHTML = '<div id="bench" style="position:fixed;inset:0"></div>';
  });
  await page.addScriptTag({ content: script });
  await page.addScriptTag({ path: join(here, "page-timing.js") });
  await page.evaluate(() => window.__qvBench.useNoteStore.getState().loadNotes());
  return page;
}

async function openOurs(page, count) {
  return page.evaluate(async (count) => {
    const t0 = performance.now();
    window.__qvBench.mountGraph();
    return window.__drawn(t0, () => window.__allDrawn(count));
  }, count);
}

// The baseline's canvas takes the box that the view gives its canvas, so both draw as much.
async function openBaseline(page, count, box) {
  return page.evaluate(async ([count, box]) => {
    Object.assign(document.getElementById("bench").style, { inset: "auto", ...box });
    const graph = window.__qvBench.baselineGraph();
    const t0 = performance.now();
    window.__qvBench.mountBaseline(graph);
    return window.__drawn(t0, () => window.__allDrawn(count));
  }, [count, box]);
}

// Ours: from the moment the re-read's new list lands in the store.
const rereadOurs = (page) =>
  page.evaluate(async () => {
    const store = window.__qvBench.useNoteStore;
    await window.__pace();
    let t0 = 0;
    const stop = store.subscribe((s, old) => {
      if (s.notes !== old.notes) t0 = performance.now();
    });
    await store.getState().loadNotes();
    stop();
    return window.__settle(t0);
  });

const rereadBaseline = (page) =>
  page.evaluate(async () => {
    const graph = window.__qvBench.baselineGraph();
    await window.__pace();
    const t0 = performance.now();
    window.__qvBench.replaceBaseline(graph);
    return window.__settle(t0);
  });

// The nodes overlap on their circles: the first note from `from` on whose centre no other
// node lies, so that the pointer takes hold of that very note.
const uncoveredNote = (page, from) =>
  page.evaluate(([from, notes]) => {
    for (let i = from; i < from + notes; i++) {
      const id = `note-n${i % notes}`;
      const el = document.querySelector(`.react-flow__node[data-id="${id}"]`);
      const r = el.getBoundingClientRect();
      const hit = document.elementFromPoint(r.x + r.width / 2, r.y + r.height / 2);
      if (hit?.closest(".react-flow__node") === el) return id;
    }
    throw new Error("every note is covered");
  }, [from, NOTES]);

/**
 * Clicks an uncovered note; the time from the press to the frame after the one in which
 * the page shows its answer: ours the side panel naming the note, the baseline the node
 * marked selected.
 */
async function clickTime(page, from, view) {
  const nodeId = await uncoveredNote(page, from);
  const box = await page.locator(`.react-flow__node[data-id="${nodeId}"]`).boundingBox();
  // The listener is in place before the click is sent: a busy page may take the input
  // before a script sent with it has run.
  await page.evaluate(
    ([nodeId, view, limit]) => {
      const title = `Note number ${nodeId.slice("note-n".length)}`;
      const node = document.querySelector(`.react-flow__node[data-id="${nodeId}"]`);
      const shown = view ? () => [...document.querySelectorAll("h3")].some((h) => h.textContent === title) : () => node.classList.contains("selected");
      window.__clickAnswer = new Promise((done) =>
        addEventListener("pointerdown", (event) => done(window.__drawn(event.timeStamp, shown, limit)), { once: true, capture: true }),
      );
    },
    [nodeId, view, CLICK_LIMIT_MS],
  );
  await page.mouse.click(box.x + box.width / 2, box.y + box.height / 2);
  return page.evaluate(() => window.__clickAnswer);
}

/** Drags an uncovered note 300 px in DRAG_MOVES moves; the mean time between frames meanwhile. */
async function dragFrames(page, from) {
  const nodeId = await uncoveredNote(page, from);
  const node = page.locator(`.react-flow__node[data-id="${nodeId}"]`);
  const box = await node.boundingBox();
  const before = await node.evaluate((el) => el.style.transform);
  await page.evaluate(() => {
    window.__frames = [];
    window.__framing = true;
    const tick = (t) => {
      window.__frames.push(t);
      if (window.__framing) requestAnimationFrame(tick);
    };
    requestAnimationFrame(tick);
  });
  const x = box.x + box.width / 2;
  const y = box.y + box.height / 2;
  await page.mouse.move(x, y);
  await page.mouse.down();
  await page.mouse.move(x + 300, y + 100, { steps: DRAG_MOVES });
  await page.mouse.up();
  const frames = await page.evaluate(() => {
    window.__framing = false;
    return window.__frames;
  });
  if ((await node.evaluate((el) => el.style.transform)) === before) throw new Error(`${nodeId} did not move`);
  return (frames.at(-1) - frames[0]) / (frames.length - 1);
}

/**
 * One run of one side on a fresh page: opening, two re-reads, idle frames, a click, one
 * drag. A step that takes longer than STEP_LIMIT_MS (a page too busy to take input) ends
 * the run: it and the steps after it are NaN.
 */
async function measure(context, host, script, graph, side, run) {
  const began = performance.now();
  let late = false;
  const step = async (name, work) => {
    if (late) return NaN;
    let timer;
    const value = await Promise.race([work(), new Promise((done) => (timer = setTimeout(() => done(LATE), STEP_LIMIT_MS)))]);
    clearTimeout(timer);
    late = value === LATE;
    // On a slow machine a side takes minutes: each step's end as it comes.
    console.error(`  run ${run + 1} ${side}: ${name} ${late ? "stopped" : "done"} at ${((performance.now() - began) / 1000).toFixed(0)} s`);
    return late ? NaN : value;
  };
  const page = await freshPage(context, host, script, side === "unblurred" ? UNBLURRED_CSS : "");
  const view = side !== "baseline";
  const open = await step("open", () => view ? openOurs(page, graph.nodes) : openBaseline(page, graph.nodes, graph.canvas));
  const reread = [];
  for (let i = 0; i < 2; i++) reread.push(await step("re-read", () => view ? rereadOurs(page) : rereadBaseline(page)));
  const idle = await step("idle", () => page.evaluate((ms) => window.__idle(ms), IDLE_MS));
  const click = await step("click", () => clickTime(page, run * 89 + 7, view));
  const drag = await step("drag", () => dragFrames(page, run * 97));
  await page.close({ runBeforeUnload: false });
  return { open, reread: reread.some(Number.isNaN) ? NaN : median(reread), idle, click, drag };
}

const root = mkdtempSync(join(tmpdir(), "qv-bench-"));
const host = await startDevhost(devhostBinary, root);
try {
  await host.call("plugin:sql|load", { db: "sqlite:quorvanel.db" });
  seedNotes(join(host.data, "quorvanel.db"), graphNotes(NOTES));
  const script = bundle(join(here, "entry.tsx"));

  const result = await withChromium(host, async (context) => {
    const probe = await freshPage(context, host, script);
    const graph = await probe.evaluate(async () => {
      const g = window.__qvBench.baselineGraph();
      window.__qvBench.mountGraph();
      let canvas;
      while (!(canvas = document.querySelector(".react-flow"))) await new Promise(requestAnimationFrame);
      const r = canvas.getBoundingClientRect();
      const px = (x) => `${x}px`;
      return { nodes: g.nodes.length, edges: g.edges.length, canvas: { left: px(r.left), top: px(r.top), width: px(r.width), height: px(r.height) } };
    });
    await probe.close();
    // Side by side run after run, each run in the other order, so that a change of the
    // machine's load falls on both.
    const runs = Object.fromEntries(SIDES.map((side) => [side, []]));
    for (let run = 0; run < RUNS; run++)
      for (const side of run % 2 ? [...SIDES].reverse() : SIDES) {
        const figures = await measure(context, host, script, graph, side, run);
        runs[side].push(figures);
        console.error(`  run ${run + 1} ${side}: ${Object.entries(figures).map(([k, v]) => `${k} ${v.toFixed(0)} ms`).join(", ")}`);
      }
    return { graph, runs };
  });

  const { graph, runs } = result;
  console.log(`${NOTES} notes of ${TAGS} tags and ${ENTITIES} entities: ${graph.nodes} nodes, ${graph.edges} edges (median of ${RUNS}, lowest to highest in brackets)`);
  let ok = true;
  // NaN: the page did not get there within the step's limit.
  const ms = (x) => (Number.isNaN(x) ? "past limit" : `${x.toFixed(1)} ms`).padStart(10);
  const range = (xs, digits) => `${Math.min(...xs).toFixed(digits)}–${Math.max(...xs).toFixed(digits)}`;
  for (const [key, name] of [
    ["open", "opening the view to a drawn canvas  "],
    ["reread", "one re-derivation after the re-read "],
    ["idle", "frame time while idle               "],
    ["click", "a click on a note to its side panel "],
    ["drag", "frame time while dragging a node    "],
  ]) {
    const ours = runs.ours.map((r) => r[key]);
    const baseline = runs.baseline.map((r) => r[key]);
    const ratio = median(ours) / median(baseline);
    const goal = GOALS[key];
    const met = goal.ratio !== undefined ? ratio <= goal.ratio : median(ours) <= goal.absolute;
    ok &&= met;
    const goalText = goal.ratio !== undefined ? `ratio at most ${goal.ratio}` : `graph at most ${goal.absolute} ms`;
    console.log(
      `${name}  graph ${ms(median(ours))} [${range(ours, 0)}]  baseline ${ms(median(baseline))} [${range(baseline, 0)}]  ` +
        `ratio ${ratio.toFixed(2)} [runs ${range(ours.map((x, i) => x / baseline[i]), 2)}] (goal: ${goalText}): ${met ? "ok" : "MISSED"}`,
    );
    if (runs.unblurred) {
      const unblurred = runs.unblurred.map((r) => r[key]);
      console.log(
        `${"  the same without the nodes' blur".padEnd(name.length)}  graph ${ms(median(unblurred))} [${range(unblurred, 0)}]  ` +
          `ratio ${(median(unblurred) / median(baseline)).toFixed(2)} [runs ${range(unblurred.map((x, i) => x / baseline[i]), 2)}]`,
      );
    }
  }
  process.exitCode = ok ? 0 : 1;
} finally {
  host.stop();
  rmSync(root, { recursive: true, force: true });
}
