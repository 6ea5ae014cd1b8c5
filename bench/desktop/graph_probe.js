// The page side of the graph bench, injected after page-timing.js (and, on the bare side,
// the graph bench's bundled entry) with a first line setting window.__qvBenchMode and
// window.__qvBenchNodes (the number of nodes the notebook gives). Writes "PHASE name"
// lines as it goes, so the bench can sample memory per phase, then one line
// "RESULT {...}" of times in milliseconds.
//   ours: the whole web UI with the generated notes (seeded by a first run): the
//         dashboard, then the graph view opened from the sidebar until every node is
//         drawn, the frame time while idle, a click on a note until its side panel
//         shows, the frame time while a note is dragged.
//   bare: the canvas library alone with the same nodes and edges, in the box our canvas
//         had (the file "box"), the same steps; the click until the node is drawn selected.
(() => {
  const DB = "sqlite:quorvanel.db";
  const IDLE_MS = 3000;
  const OPEN_LIMIT_MS = Number(window.__qvBenchOpenLimit ?? 60000);
  const DRAG_MOVES = 10;

  const mode = window.__qvBenchMode;
  const count = window.__qvBenchNodes;
  const bridge = window.__qvBridge;
  const raw = window.webkit.messageHandlers.bench;
  const line = (text) => (bridge ? bridge.invoke("bench_line", { text }) : raw.postMessage("line:" + text));
  const frame = () => new Promise(requestAnimationFrame);
  const until = async (what, ready, timeout = 120000) => {
    const deadline = performance.now() + timeout;
    while (!ready()) {
      if (performance.now() > deadline) throw new Error("timed out waiting for " + what);
      await frame();
    }
  };
  const nodeElement = (id) => document.querySelector(`.react-flow__node[data-id="${id}"]`);
  const centre = (el) => {
    const r = el.getBoundingClientRect();
    return { x: r.x + r.width / 2, y: r.y + r.height / 2 };
  };
  const mouse = (target, type, at) =>
    target.dispatchEvent(new MouseEvent(type, { bubbles: true, cancelable: true, view: window, clientX: at.x, clientY: at.y, button: 0, buttons: type === "mouseup" || type === "click" ? 0 : 1 }));

  // The nodes overlap on their circle: a note on whose centre no other node lies.
  function uncoveredNote(from) {
    const notes = document.querySelectorAll('.react-flow__node[data-id^="note-"]');
    for (let i = 0; i < notes.length; i++) {
      const el = notes[(from + i) % notes.length];
      const at = centre(el);
      if (document.elementFromPoint(at.x, at.y)?.closest(".react-flow__node") === el) return el;
    }
    throw new Error("every note is covered");
  }

  // From the press to the frame after the one that shows the answer.
  async function clickTime(shown) {
    const node = uncoveredNote(7);
    const at = centre(node);
    const target = document.elementFromPoint(at.x, at.y);
    const id = node.dataset.id;
    const t0 = performance.now();
    mouse(target, "mousedown", at);
    mouse(target, "mouseup", at);
    mouse(target, "click", at);
    return window.__drawn(t0, () => shown(id, node), 60000);
  }

  // A note dragged 300 px in 10 moves, one a frame: the mean time between frames.
  async function dragFrames() {
    const node = uncoveredNote(97);
    const before = node.style.transform;
    const at = centre(node);
    mouse(document.elementFromPoint(at.x, at.y), "mousedown", at);
    const times = [await frame()];
    for (let i = 1; i <= DRAG_MOVES; i++) {
      mouse(window, "mousemove", { x: at.x + (300 * i) / DRAG_MOVES, y: at.y + (100 * i) / DRAG_MOVES });
      times.push(await frame());
    }
    mouse(window, "mouseup", { x: at.x + 300, y: at.y + 100 });
    if (node.style.transform === before) throw new Error(node.dataset.id + " did not move");
    return (times.at(-1) - times[0]) / DRAG_MOVES;
  }

  async function measureCanvas(start, shown) {
    if (window.__qvBenchCss) document.head.append(Object.assign(document.createElement("style"), { textContent: window.__qvBenchCss }));
    await line("PHASE open");
    const t0 = performance.now();
    start();
    const open = await window.__drawn(t0, () => window.__allDrawn(count), OPEN_LIMIT_MS);
    const r = document.querySelector(".react-flow")?.getBoundingClientRect();
    const box = r && { left: r.left, top: r.top, width: r.width, height: r.height };
    if (Number.isNaN(open)) {
      const nodes = document.querySelectorAll(".react-flow__node");
      const drawn = [...nodes].filter((n) => n.style.visibility !== "hidden").length;
      return { open, box, nodes: nodes.length, drawn };
    }
    // Each figure as it comes: on a slow side the bench may stop before the last.
    const figure = async (name, value) => (await line(`FIGURE ${name} ${value}`), value);
    await figure("open", open);
    await line("PHASE graph");
    const idle = await figure("idle", await window.__idle(IDLE_MS));
    const click = await figure("click", await clickTime(shown));
    const drag = await figure("drag", await dragFrames());
    return { open, idle, click, drag, box };
  }

  async function ours() {
    const shownCount = () => /(\d+) notes ·/.exec(document.body.innerText)?.[1];
    await until("the dashboard", shownCount);
    await bridge.invoke("plugin:sql|load", { db: DB });
    const notes = window.__qvBenchNotes;
    const [{ n }] = await bridge.invoke("plugin:sql|select", { db: DB, query: "SELECT count(*) AS n FROM notes" });
    if (n !== notes) {
      await bridge.invoke("plugin:sql|execute", { db: DB, query: "DELETE FROM notes" });
      await seedNotes(bridge, DB, await bridge.invoke("bench_file", { name: "notes" }));
      // A re-read that found the table empty meanwhile has added the welcome note.
      await bridge.invoke("plugin:sql|execute", { db: DB, query: "DELETE FROM notes WHERE id NOT LIKE 'n%'" });
      return { window: "seeded" };
    }
    await until("every note on the dashboard", () => shownCount() === String(notes));
    const entry = [...document.querySelectorAll("nav button")].find((b) => b.textContent === "Graph");
    const title = (id) => document.querySelector(`.react-flow__node[data-id="${id}"]`) && `Note number ${id.slice("note-n".length)}`;
    const panel = (id) => [...document.querySelectorAll("h3")].some((h) => h.textContent === title(id));
    return { window: "ours", ...(await measureCanvas(() => entry.click(), panel)) };
  }

  async function bare() {
    const css = document.createElement("style");
    css.textContent = await raw.postMessage("file:css");
    document.head.append(css);
    const box = JSON.parse(await raw.postMessage("file:box"));
    const px = (x) => `${x}px`;
    document.body.innerHTML = `<div id="bench" style="position:fixed;left:${px(box.left)};top:${px(box.top)};width:${px(box.width)};height:${px(box.height)}"></div>`;
    const graph = window.__qvBench.baselineGraph(JSON.parse(await raw.postMessage("file:notes")));
    const selected = (_id, node) => node.classList.contains("selected");
    return { window: "bare", ...(await measureCanvas(() => window.__qvBench.mountBaseline(graph), selected)) };
  }

  document.addEventListener("DOMContentLoaded", () => {
    setTimeout(async () => {
      try {
        const result = await (mode === "ours" ? ours() : bare());
        await line("RESULT " + JSON.stringify(result));
      } catch (error) {
        line("FAILED " + String(error && error.stack ? error.stack : error));
      }
    }, 500);
  });
})();
