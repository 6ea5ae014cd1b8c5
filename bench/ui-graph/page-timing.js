// The graph benches' clocks in the page (a classic script, added to each page measured).
// `__drawn(t0, ready)`: the time from `t0` to the frame after the one in which `ready()`
// first holds, so that what it saw has been painted (NaN after `limit` ms, 120 s unless
// given). `__pace()`: the page's own frame interval while nothing happens (the animated
// edges keep every frame busy). `__idle(ms)`: the mean frame time over `ms`.
// `__settle(t0)`: the time from `t0` to the first frame after which five frames in a row
// come at that pace again; NaN when that does not happen within 30 s. `__allDrawn(count)`:
// whether every one of `count` nodes is drawn, measured (the library hides a node until it
// knows its size).
(() => {
  const frame = () => new Promise(requestAnimationFrame);
  window.__drawn = async (t0, ready, limit = 120_000) => {
    while (!ready()) if ((await frame()) - t0 > limit) return NaN;
    return (await frame()) - t0;
  };
  window.__pace = async () => {
    const times = [];
    for (let i = 0; i < 7; i++) times.push(await frame());
    const gaps = times.slice(1).map((t, i) => t - times[i]).sort((a, b) => a - b);
    window.__paceMs = gaps[3];
  };
  window.__idle = async (ms) => {
    const first = await frame();
    let last = first;
    let count = 0;
    while (last - first < ms) {
      last = await frame();
      count++;
    }
    return (last - first) / count;
  };
  window.__settle = async (t0) => {
    const limit = Math.max(window.__paceMs * 1.5, window.__paceMs + 8);
    let last = t0;
    let quiet = 0;
    let end = t0;
    for (;;) {
      const t = await frame();
      if (t - t0 > 30_000) return NaN;
      if (t - last <= limit) {
        if (quiet++ === 0) end = last;
        if (quiet >= 5) return Math.max(0, end - t0);
      } else {
        quiet = 0;
      }
      last = t;
    }
  };
  window.__allDrawn = (count) => {
    const nodes = document.querySelectorAll(".react-flow__node");
    if (nodes.length !== count) return false;
    for (const node of nodes) if (node.style.visibility === "hidden") return false;
    return true;
  };
})();
