// The page side of the re-read bench, injected after seed_notes.js with a first line
// setting window.__qvBenchMode (and, in ours, window.__qvBenchAnswerFile). Writes
// "PHASE name" lines as it goes, so the bench can sample memory per phase, then one line
// "RESULT {...}" of times in milliseconds.
//   ours:  the whole web UI with the generated notes (seeded by a first run, which also
//          writes the select's answer): the dashboard left alone, the notes view opened,
//          a keystroke in its search field, and, with a query typed, the main thread's
//          longest stall during each of three 15 s re-reads and the first keystroke
//          after the last two.
//   floor: the bare window receives the same select answer as a script message and
//          parses it, nothing else; the longest stall of each of RUNS. Then, for the
//          memory beside the dashboard's, it holds one answer's rows and parses the answer
//          again after 15 s, as the store holds its list over a re-read.
//   cards: the bare window holds the notes in an array and draws all of them as cards.
//   empty: the bare window with its empty page.
(() => {
  const NOTES = 10000;
  const RUNS = 5;
  const DASHBOARD_MS = 20000;
  const PEER_MS = 20000;
  const DB = "sqlite:quorvanel.db";
  // The field holds AFTER; the keystroke measured deletes its last character.
  const BEFORE = "project ";
  const AFTER = "project x";
  const REREAD_MS = 15000;
  const SETTLED_MS = 300;

  const mode = window.__qvBenchMode;
  const bridge = window.__qvBridge;
  const raw = window.webkit.messageHandlers.bench;
  const line = (text) => (bridge ? bridge.invoke("bench_line", { text }) : raw.postMessage("line:" + text));
  const sleep = (ms) => new Promise((done) => setTimeout(done, ms));
  const nextPaint = () => new Promise((done) => requestAnimationFrame(() => setTimeout(done, 0)));
  const until = async (what, ready, timeout = 120000) => {
    const deadline = performance.now() + timeout;
    while (!ready()) {
      if (performance.now() > deadline) throw new Error("timed out waiting for " + what);
      await new Promise((done) => requestAnimationFrame(done));
    }
  };

  // The gaps between turns of a task that posts itself again at once: each is one stretch
  // in which the main thread did something else.
  function watchStalls() {
    const channel = new MessageChannel();
    const gaps = [];
    let last = performance.now();
    let on = true;
    channel.port1.onmessage = () => {
      const now = performance.now();
      if (now - last > 16) gaps.push({ at: now, ms: now - last });
      last = now;
      if (on) channel.port2.postMessage(0);
    };
    channel.port2.postMessage(0);
    return { gaps, stop: () => (on = false) };
  }

  async function timeKeystroke(field, from, to) {
    const setValue = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value").set;
    const type = (text) => {
      setValue.call(field, text);
      field.dispatchEvent(new Event("input", { bubbles: true }));
    };
    if (field.value !== from) {
      type(from);
      await nextPaint();
    }
    const start = performance.now();
    type(to);
    await nextPaint();
    return performance.now() - start;
  }

  async function ours() {
    const entry = (label) => [...document.querySelectorAll("nav button")].find((b) => b.textContent === label);
    const shown = () => /(\d+) notes ·/.exec(document.body.innerText)?.[1];
    await until("the dashboard", shown);
    await bridge.invoke("plugin:sql|load", { db: DB });
    const [{ n }] = await bridge.invoke("plugin:sql|select", { db: DB, query: "SELECT count(*) AS n FROM notes" });
    if (n !== NOTES) {
      // The first run's notebook is new: the frame adds its welcome note after its first
      // read. Waited for, it cannot land after the DELETE and leave one note too many.
      await until("the welcome note", () => shown() === "1");
      await bridge.invoke("plugin:sql|execute", { db: DB, query: "DELETE FROM notes" });
      await seedNotes(bridge, DB, await bridge.invoke("bench_file", { name: "notes" }));
      await bridge.invoke("bench_select_alone", { runs: 1, out: window.__qvBenchAnswerFile });
      return { window: "seeded" };
    }
    await until("every note on the dashboard", () => shown() === String(NOTES));
    await line("PHASE dashboard");
    await sleep(DASHBOARD_MS);

    await line("PHASE notes-open");
    const times = { open: [], keystroke: [], reread_stall: [], keystroke_after_reread: [] };
    for (let i = 0; i < RUNS; i++) {
      entry("Dashboard").click();
      await until("the dashboard again", () => document.querySelector("h1")?.textContent === "Dashboard" && !document.querySelector("[data-note-id]"));
      await nextPaint();
      const start = performance.now();
      entry("Notes").click();
      await until("the notes view's cards", () => document.querySelector("[data-note-id]"));
      await nextPaint();
      times.open.push(performance.now() - start);
    }
    const field = document.querySelector('input[placeholder="Search notes..."]');
    for (let i = 0; i < RUNS; i++) {
      await timeKeystroke(field, BEFORE, AFTER);
      times.keystroke.push(await timeKeystroke(field, AFTER, BEFORE));
    }
    await timeKeystroke(field, BEFORE, AFTER);

    await line("PHASE notes");
    // The first window spans one re-read for sure: its longest stall is that re-read's.
    const first = watchStalls();
    await sleep(REREAD_MS + 1000);
    first.stop();
    times.reread_stall.push(Math.max(...first.gaps.map((g) => g.ms)));
    for (let reread = 0; reread < 2; reread++) {
      const watch = watchStalls();
      await until("a re-read", () => watch.gaps.some((g) => g.ms > times.reread_stall[0] / 2), REREAD_MS + 5000);
      // The re-read is over once the main thread has run free for a while.
      await until("the re-read's end", () => performance.now() - watch.gaps.at(-1).at > SETTLED_MS, 20000);
      watch.stop();
      times.reread_stall.push(Math.max(...watch.gaps.map((g) => g.ms)));
      times.keystroke_after_reread.push(await timeKeystroke(field, AFTER, BEFORE));
      await timeKeystroke(field, BEFORE, AFTER);
    }
    return { window: "ours", cards: document.querySelectorAll("[data-note-id]").length, times };
  }

  async function floor() {
    const times = { floor_stall: [], floor_total: [] };
    for (let i = 0; i < RUNS; i++) {
      await sleep(SETTLED_MS);
      const watch = watchStalls();
      const start = performance.now();
      const rows = JSON.parse(await raw.postMessage("file:answer"));
      times.floor_total.push(performance.now() - start);
      if (rows.length !== NOTES) throw new Error(`the answer holds ${rows.length} rows`);
      await sleep(SETTLED_MS);
      watch.stop();
      times.floor_stall.push(Math.max(0, ...watch.gaps.map((g) => g.ms)));
    }
    const held = JSON.parse(await raw.postMessage("file:answer"));
    await line("PHASE floor-held");
    await sleep(REREAD_MS);
    if (JSON.parse(await raw.postMessage("file:answer")).length !== held.length) throw new Error("the answers differ");
    await sleep(DASHBOARD_MS - REREAD_MS);
    return { window: "floor", times };
  }

  async function cards() {
    await line("PHASE cards-load");
    const notes = JSON.parse(await raw.postMessage("file:notes"));
    const el = (tag, text) => {
      const e = document.createElement(tag);
      e.textContent = text;
      return e;
    };
    document.body.replaceChildren(
      ...notes.map((n) => {
        const card = document.createElement("div");
        card.append(el("h3", n.title), el("p", n.content.slice(0, 120)), ...n.tags.slice(0, 3).map((t) => el("span", t)));
        card.append(el("span", new Date(n.created_at).toLocaleString()));
        if (n.summary) card.append(el("p", n.summary));
        return card;
      }),
    );
    await nextPaint();
    await line("PHASE cards");
    await sleep(PEER_MS);
    return { window: "cards", cards: document.body.children.length, held: notes.length };
  }

  async function empty() {
    await line("PHASE empty");
    await sleep(PEER_MS);
    return { window: "empty" };
  }

  document.addEventListener("DOMContentLoaded", () => {
    setTimeout(async () => {
      try {
        const result = await (bridge ? ours() : { floor, cards, empty }[mode]());
        if (result) await line("RESULT " + JSON.stringify(result));
      } catch (error) {
        // The engine's stack holds the frames only: the message goes first.
        line("FAILED " + String(error) + (error && error.stack ? " at " + error.stack.replace(/\n/g, " ") : ""));
      }
    }, 500);
  });
})();
