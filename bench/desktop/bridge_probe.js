// The page side of the bridge benchmark, injected into both windows after the web UI's
// notes store (window.__qvBench) and seed_notes.js. In our window it calls through
// window.__qvBridge as the web UI does; in the bare window it posts the same bytes as raw
// script messages and through the scheme, whose handlers answer at once. Both windows
// also carry messages of a few sizes by each channel (a script message, a POST to the
// scheme), where the choice between them is made; in ours they lack the bridge's key and
// are refused before any parse, so they time the channel itself. Writes one line "RESULT {...}" of times in milliseconds, RUNS of
// each, taken in turn so that load hits both alike.
(() => {
  const RUNS = 5;
  const DB = "sqlite:quorvanel.db";
  const QUERY = "SELECT * FROM notes ORDER BY created_at DESC";
  const bridge = window.__qvBridge;
  const raw = window.webkit.messageHandlers[bridge ? "qv" : "bench"];
  const post = (text) => raw.postMessage(text);
  const line = (text) => (bridge ? bridge.invoke("bench_line", { text }) : post("line:" + text));
  const times = {};
  const timed = async (name, f) => {
    const start = performance.now();
    const value = await f();
    (times[name] ??= []).push(performance.now() - start);
    return value;
  };
  // Messages of these sizes (characters of notes text), by each channel. The page's clock
  // counts whole milliseconds, so a small message is timed over several in a row.
  const SIZES = [1024, 4096, 16384, 65536, 131072, 262144, 524288, 1048576, 4194304];
  const sink = bridge ? "/__bridge" : "peer://localhost/__sink";
  async function channels(notesJson) {
    for (const size of SIZES) {
      const message = JSON.stringify({ id: 1, cmd: "get_app_version", args: { text: notesJson.slice(0, size) } });
      const batch = Math.max(1, Math.min(50, Math.floor(1048576 / size)));
      const send = {
        message: () => raw.postMessage(message),
        request: () => fetch(sink, { method: "POST", body: message }).then((r) => r.text()),
      };
      for (const [channel, f] of Object.entries(send)) {
        const start = performance.now();
        for (let n = 0; n < batch; n++) await f();
        (times[channel + "_" + size] ??= []).push((performance.now() - start) / batch);
      }
    }
  }

  // Ours: the notes are read into the database once (it persists between runs).
  async function seed(store, notes) {
    await store.getState().loadNotes();
    if (store.getState().notes.length === notes.length) return;
    await seedNotes(bridge, DB, notes);
    await store.getState().loadNotes();
    if (store.getState().notes.length !== notes.length) throw new Error(`seeded ${store.getState().notes.length} notes`);
  }

  async function ours() {
    const notes = await timed("notes_answer", () => bridge.invoke("bench_file", { name: "notes" }));
    const store = window.__qvBench.useNoteStore;
    await seed(store, notes);
    for (let i = 0; i < RUNS; i++) {
      await timed("load_notes", () => store.getState().loadNotes());
      await timed("export", async () => {
        const notesJson = await timed("stringify", () => JSON.stringify(notes));
        await bridge.invoke("export_notes", { format: "json", notesJson });
      });
      const notesJson = JSON.stringify(notes);
      // The same argument to a command that ignores it: the bridge's part alone.
      await timed("argument", () => bridge.invoke("get_app_version", { format: "json", notesJson }));
      await timed("answer", () => bridge.invoke("plugin:sql|select", { db: DB, query: QUERY }));
      await channels(notesJson);
    }
    const results = { window: "ours", notes: store.getState().notes.length, times };
    results.select_alone = await bridge.invoke("bench_select_alone", { runs: RUNS, out: window.__qvBenchAnswerFile });
    results.message_bytes = JSON.stringify({ id: 1, cmd: "export_notes", args: { format: "json", notesJson: JSON.stringify(notes) } }).length;
    return results;
  }

  async function bare() {
    const notes = JSON.parse(await timed("notes_answer", () => post("file:notes")));
    for (let i = 0; i < RUNS; i++) {
      const notesJson = await timed("stringify", () => JSON.stringify(notes));
      // The message our bridge posts for the export: the bytes that cross.
      const message = JSON.stringify({ id: i + 1, cmd: "export_notes", args: { format: "json", notesJson } });
      await timed("argument", () => post(message));
      const answer = await timed("answer", () => post("file:answer"));
      await timed("answer_parse", () => JSON.parse(answer));
      // The same values with every character past ASCII escaped: a text of one byte per
      // character for the engine to carry.
      const ascii = await timed("ascii_answer", () => post("file:answer_ascii"));
      await timed("ascii_answer_parse", () => JSON.parse(ascii));
      await timed("scheme_argument", () => fetch("peer://localhost/__sink", { method: "POST", body: message }).then((r) => r.text()));
      await timed("scheme_answer", () => fetch("peer://localhost/__file/answer").then((r) => r.text()));
      await channels(notesJson);
    }
    return { window: "bare", notes: notes.length, times };
  }

  document.addEventListener("DOMContentLoaded", () => {
    setTimeout(async () => {
      try {
        line("RESULT " + JSON.stringify(await (bridge ? ours() : bare())));
      } catch (error) {
        line("FAILED " + String(error && error.stack ? error.stack : error));
      }
    }, 500);
  });
})();
