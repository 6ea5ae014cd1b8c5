// The notes view with 10,000 notes in Chromium through the development host, against a
// plain page in the same browser that renders the same cards the view renders (the first
// matches, each a copy of the view's own card markup under the application's stylesheet,
// so its translucent fill and backdrop blur count on both sides; no framework, no
// animation): opening the view until its cards are painted, and one keystroke in its
// search field until the filtered list is painted. For reference: the same cards as bare
// text elements, and bare text elements for every match.
//   node notes-view.mjs DEVHOST_BINARY
import { spawnSync } from "node:child_process";
import { mkdtempSync, readdirSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { fileURLToPath } from "node:url";
import { launchChromium, median, startDevhost } from "../common/browser.mjs";

const here = fileURLToPath(new URL(".", import.meta.url));
const dist = join(here, "../../dist");
const NOTES = 10_000;
const RUNS = 9;
/** Ours against the fair peer, opening and keystroke alike. */
const GOAL = 2;
// The field holds BEFORE; the keystroke makes it AFTER.
// An entity that about a quarter of the generated notes name.
const BEFORE = "project ";
const AFTER = "project x";

// Store the generated notes with sqlite3 itself, straight from their JSON.
const SEED = `INSERT INTO notes (id, title, content, tags, entities, connections, summary, source, image, created_at, updated_at)
SELECT value->>'id', value->>'title', value->>'content', value->'tags', value->'entities', value->'connections',
       value->>'summary', value->>'source', value->>'image', value->>'created_at', value->>'updated_at'
FROM json_each(readfile(?1));`;

// In both pages: resolves once the frame after the current changes has been painted.
const NEXT_PAINT = `window.__nextPaint = () => new Promise((done) => requestAnimationFrame(() => setTimeout(done, 0)));`;

function seed(host, work) {
  const json = join(work, "notes.json");
  const generated = spawnSync("python3", [join(here, "../export/generate_notes.py"), String(NOTES), json]);
  if (generated.status !== 0) throw new Error(`generating notes failed: ${generated.stderr}`);
  const db = join(host.data, "quorvanel.db");
  const seeded = spawnSync("sqlite3", [db, "-cmd", `.parameter set ?1 '${json}'`, SEED]);
  if (seeded.status !== 0) throw new Error(`seeding failed: ${seeded.stderr}`);
  return JSON.parse(readFileSync(json, "utf8"));
}

/** The application's own page: the notes view opened from the dashboard, then its search. */
async function timeApp(context, host) {
  const page = await context.newPage();
  await context.route("**/*", (route) =>
    new URL(route.request().url()).origin === host.origin ? route.continue() : route.abort(),
  );
  await page.goto(host.url);
  await page.getByText(`${NOTES} notes ·`).waitFor({ timeout: 60_000 });
  await page.evaluate(NEXT_PAINT);
  const open = await page.evaluate(async (runs) => {
    const entry = (label) => [...document.querySelectorAll("nav button")].find((b) => b.textContent === label);
    const until = async (ready) => {
      while (!ready()) await new Promise((done) => requestAnimationFrame(done));
    };
    const times = [];
    const fades = [];
    for (let i = 0; i < runs; i++) {
      entry("Dashboard").click();
      await until(() => document.querySelector("h1")?.textContent === "Dashboard" && !document.querySelector("[data-note-id]"));
      await window.__nextPaint();
      const start = performance.now();
      entry("Notes").click();
      // The frame fades the leaving view out before the next one is made.
      await until(() => document.querySelector("h1")?.textContent !== "Dashboard");
      fades.push(performance.now() - start);
      await until(() => document.querySelector("[data-note-id]"));
      await window.__nextPaint();
      times.push(performance.now() - start);
    }
    // The view's look for the peer: a card that shows every part (tags, summary), without
    // the inline styles of its entrance animation, and the classes around the list.
    const cards = [...document.querySelectorAll("[data-note-id]")];
    const full = cards.find((c) => c.querySelector("h3 ~ *") && c.querySelector(".flex-wrap") && c.querySelector("p.line-clamp-1"));
    if (!full) throw new Error("no card shows tags and a summary");
    const template = full.cloneNode(true);
    for (const e of [template, ...template.querySelectorAll("[style]")]) e.removeAttribute("style");
    const grid = full.parentElement;
    const area = grid.parentElement.parentElement;
    const r = area.getBoundingClientRect();
    const look = {
      html: document.documentElement.className,
      body: document.body.className,
      area: area.className,
      box: { left: `${r.left}px`, top: `${r.top}px`, width: `${r.width}px`, height: `${r.height}px` },
      grid: grid.className,
      card: template.outerHTML,
    };
    return { times, fades, cards: cards.length, look };
  }, RUNS);
  const search = await page.evaluate(
    async ({ runs, before, after }) => {
      const field = document.querySelector('input[placeholder="Search notes..."]');
      const setValue = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value").set;
      const type = (text) => {
        setValue.call(field, text);
        field.dispatchEvent(new Event("input", { bubbles: true }));
      };
      const times = [];
      for (let i = 0; i < runs; i++) {
        type(before);
        await window.__nextPaint();
        const start = performance.now();
        type(after);
        await window.__nextPaint();
        times.push(performance.now() - start);
      }
      return { times, first: document.querySelector("[data-note-id]")?.getAttribute("data-note-id") };
    },
    { runs: RUNS, before: BEFORE, after: AFTER },
  );
  await page.close();
  return { open, search };
}

/**
 * The plain page: the matching notes as cards in the list's grid, at most `limit`. With
 * `look` (from the view) each card is a copy of the view's card markup with the note's
 * texts, under the application's stylesheet in the view's list box; without it, bare text
 * elements in a two-column grid.
 */
async function timeBaseline(context, notes, { limit = Infinity, look } = {}) {
  const page = await context.newPage();
  if (look) {
    await page.setContent(`<html class="${look.html}"><body class="${look.body}"><div id="area"><div id="list"></div></div></body></html>`);
    const css = readdirSync(join(dist, "assets")).find((name) => name.endsWith(".css"));
    await page.addStyleTag({ path: join(dist, "assets", css) });
    await page.evaluate((look) => {
      const area = document.getElementById("area");
      area.className = look.area;
      Object.assign(area.style, { position: "fixed", ...look.box });
      document.getElementById("list").className = look.grid;
    }, look);
  } else {
    await page.setContent('<div id="area" style="height:700px;overflow:auto"><div id="list" style="display:grid;grid-template-columns:1fr 1fr;gap:12px"></div></div>');
  }
  await page.evaluate(NEXT_PAINT);
  return page.evaluate(
    async ({ notes, runs, before, after, limit, look }) => {
      const list = document.getElementById("list");
      const dates = new Intl.DateTimeFormat("en-US", {
        month: "short", day: "numeric", year: "numeric", hour: "2-digit", minute: "2-digit",
      });
      // The same lower-cased texts the view keeps per note.
      const folded = notes.map((n) => [n.title, n.content, ...n.tags, ...n.entities].map((t) => t.toLowerCase()));
      const matches = (query) => {
        const q = query.toLowerCase();
        return query === "" ? notes : notes.filter((_, i) => folded[i].some((t) => t.includes(q)));
      };
      const shortened = (n) => (n.content.length <= 120 ? n.content : n.content.slice(0, 120) + "...");
      const el = (tag, text) => {
        const e = document.createElement(tag);
        e.textContent = text;
        return e;
      };
      const bareCard = (n) => {
        const c = document.createElement("div");
        c.append(el("h3", n.title || "Untitled"));
        c.append(el("p", shortened(n)));
        for (const tag of n.tags.slice(0, 3)) c.append(el("span", tag));
        c.append(el("span", dates.format(new Date(n.created_at))));
        if (n.summary) c.append(el("p", n.summary));
        return c;
      };
      const holder = document.createElement("template");
      holder.innerHTML = look?.card ?? "";
      const template = holder.content.firstElementChild;
      const styledCard = (n) => {
        const c = template.cloneNode(true);
        c.querySelector("h3").textContent = n.title || "Untitled";
        c.querySelector("p.line-clamp-2").textContent = shortened(n);
        const badges = c.querySelector(".flex-wrap");
        const badge = badges.firstElementChild;
        if (n.tags.length === 0) badges.remove();
        else
          badges.replaceChildren(...n.tags.slice(0, 3).map((tag) => {
            const b = badge.cloneNode(false);
            b.textContent = tag;
            return b;
          }));
        c.querySelector("span.ml-auto").textContent = dates.format(new Date(n.created_at));
        const summary = c.querySelector("p.line-clamp-1");
        if (n.summary) summary.textContent = n.summary;
        else summary.remove();
        return c;
      };
      const card = look ? styledCard : bareCard;
      const render = (query) => list.replaceChildren(...matches(query).slice(0, limit).map(card));
      const time = async (prepare, query) => {
        const times = [];
        for (let i = 0; i < runs; i++) {
          prepare();
          await window.__nextPaint();
          const start = performance.now();
          render(query);
          await window.__nextPaint();
          times.push(performance.now() - start);
        }
        return times;
      };
      const open = await time(() => list.replaceChildren(), "");
      const search = await time(() => render(before), after);
      return { open, search, cards: matches(after).length, first: matches(after)[0]?.id };
    },
    { notes, runs: RUNS, before: BEFORE, after: AFTER, limit, look },
  );
}

const work = mkdtempSync(join(tmpdir(), "qv-bench-notes-view-"));
const host = await startDevhost(process.argv[2], work);
const chromium = await launchChromium();
try {
  await host.call("plugin:sql|load", { db: "sqlite:quorvanel.db" });
  const notes = seed(host, work);
  // The store's order: newest first.
  notes.sort((a, b) => (a.created_at < b.created_at ? 1 : a.created_at > b.created_at ? -1 : 0));
  const app = await timeApp(chromium.context, host);
  // The fair peer renders as many cards as the view does, looking as they do; the bare
  // cards and every match are for reference.
  const same = await timeBaseline(chromium.context, notes, { limit: app.open.cards, look: app.open.look });
  const bare = await timeBaseline(chromium.context, notes, { limit: app.open.cards });
  const base = await timeBaseline(chromium.context, notes);
  if (app.search.first !== base.first) throw new Error(`the view's first match ${app.search.first} is not ${base.first}`);

  const ms = (x) => `${x.toFixed(1)} ms`.padStart(9);
  const line = (what, ours, peer) => {
    const ratio = median(ours) / median(peer);
    const verdict = ratio <= GOAL ? "ok" : "MISSED";
    console.log(`${what.padEnd(48)} ours ${ms(median(ours))}   same cards ${ms(median(peer))}   ratio ${ratio.toFixed(2)} (goal: at most ${GOAL}): ${verdict}`);
    return ratio;
  };
  const opened = app.open.times.map((t, i) => t - app.open.fades[i]);
  console.log(`notes view, ${NOTES} notes, median of ${RUNS}; the view renders ${app.open.cards} cards at first, the rest as the list scrolls;`);
  console.log(`the fair peer, a plain page, renders the same ${app.open.cards} cards, in the view's markup and stylesheet; the frame's fade-out of the leaving view`);
  console.log(`(median ${median(app.open.fades).toFixed(1)} ms, the view's own fade-in after the first paint) is counted apart`);
  const ratios = [
    line("opening the view until painted, without the fade", opened, same.open),
    line(`keystroke "${BEFORE}" -> "${AFTER}" until painted`, app.search.times, same.search),
  ];
  console.log(`  (opening with the fade: ${ms(median(app.open.times))})`);
  const ref = (which, what, ours, peer) =>
    console.log(`  (for reference, ${which}, ${what}: ${ms(median(peer))}, ours / that ${(median(ours) / median(peer)).toFixed(2)})`);
  const bareCards = `the same ${app.open.cards} cards as bare text elements`;
  ref(bareCards, "opening without the fade", opened, bare.open);
  ref(bareCards, "keystroke", app.search.times, bare.search);
  const every = `bare text elements of all ${NOTES} on opening and all ${base.cards} matches`;
  ref(every, "opening", app.open.times, base.open);
  ref(every, "keystroke", app.search.times, base.search);
  const ok = ratios.every((r) => r <= GOAL);
  console.log(`notes view: ${ok ? "ok" : "MISSED"}`);
  process.exitCode = ok ? 0 : 1;
} finally {
  await chromium.close();
  host.stop();
  rmSync(work, { recursive: true, force: true });
}
