#!/usr/bin/env python3
"""The knowledge graph in our real window, against the canvas library alone in a bare
WebKitGTK window in the same run, at 1,000 and at 10,000 notes of 5 tags and 3 entities.

graph_bench.py BUILD_DIR DIST_DIR

Ours (desktop_startup_app --app-probe: the whole web UI with graph_probe.js beside it)
seeds the generated notes once, then, after a restart, opens the graph view from the
sidebar; the bare window (desktop_minimal_window --probe) hands the canvas library the
same nodes and edges (its default nodes in the view's node box, the graph's bench entry
bundled) in the box our canvas had. Each side: opening until every node is drawn, the
frame time while idle, a click on a note (ours until its side panel shows, the bare
window until the node is drawn selected), the frame time while a note is dragged, and
the web process's PSS once a second. Goals at 1,000 notes: opening <= 1.5x the bare
window, idle and drag frame time <= 1.2x, the click <= 100 ms; at 10,000 notes: a drawn
canvas within 10 s and the web process under 2 GiB. Each side is bounded by the limits
of its size (LIMITS): one whose web process passes its memory cap, or whose opening or
later steps take longer, is stopped there with what it measured, so that neither the
machine is exhausted nor the bench held for many minutes by a figure already past its goal.
"""

import json
import os
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "..", "tests", "support"))
from desktop import App, Desktop, Failure, loopback_only  # noqa: E402  (Xvfb, D-Bus and program handling)
from bridge_bench import probe_text  # noqa: E402
from reread_bench import MIB, Sampler  # noqa: E402

GRAPH = os.path.join(HERE, "..", "ui-graph")
UI = os.path.join(HERE, "..", "..", "ui")
SIZES = (1000, 10000)
GOALS = {"open": 1.5, "idle": 1.2, "drag": 1.2}
CLICK_GOAL_MS = 100
LARGE_OPEN_GOAL_MS = 10000
LARGE_MEMORY_GOAL = 2048 * MIB
# Per size: the opening's limit, the limit of the steps after it (idle frames, click,
# drag), the web process's memory cap. The larger notebook's goals are absolute, so it
# stops soon after they are past (a canvas six times later than its goal, the memory goal
# passed); the smaller one gets three times its quiet opening (~30 s here) and as long
# again for its steps.
LIMITS = {1000: (90, 90, 4096 * MIB), 10000: (60, 60, LARGE_MEMORY_GOAL)}
WEB_PROCESS = "WebKitWebProces"  # as /proc/PID/comm cuts it
# With QV_BENCH_UNBLURRED=1 both sides draw their nodes without the backdrop blur, to show
# how much of each figure the blur holds (the goals still apply to the figures printed).
EXTRA_CSS = (".graph-node-wrapper, .react-flow__node { backdrop-filter: none !important; }"
             if os.environ.get("QV_BENCH_UNBLURRED") == "1" else "")


def web_pss(parts):
    return sum(size for name, size in parts.items() if name.startswith(WEB_PROCESS))


def measure(desktop, command, started, limits):
    """Runs `command` until its RESULT line, the web process's PSS sampled meanwhile;
    stops it once that passes the memory cap or a step its time limit (`limits`)."""
    open_limit, steps_limit, memory_cap = limits
    app = App(desktop, command)
    sampler = Sampler(app)
    sampler.phase = "start"
    figures = {}
    try:
        while True:
            try:
                line = app.wait_line("", timeout=1)
            except Failure as failure:
                if app.process.poll() is not None:
                    raise
                peak = max((web_pss(p) for ps in sampler.parts.values() for p in ps), default=0)
                seconds = time.monotonic() - started[0]
                stopped = None
                if peak > memory_cap:
                    stopped = "its web process passed %.0f MiB" % (memory_cap / MIB)
                elif sampler.phase == "open" and seconds > open_limit + 30:
                    # A page too busy to run its own clock answers nothing at all.
                    stopped = "the page answered nothing"
                elif seconds > open_limit + steps_limit:
                    stopped = "its steps took longer than %d s" % steps_limit
                if stopped:
                    return dict(figures, stopped=stopped, seconds=seconds, web_peak=peak)
                continue
            if line.startswith("FIGURE "):
                name, value = line.split()[1:]
                figures[name] = float(value)
            if line.startswith("FAILED "):
                raise SystemExit("graph bench: %s: %s; %s" % (command[0], line, app.stderr()[-2000:]))
            if line.startswith("PHASE "):
                sampler.phase = line[len("PHASE "):]
                if sampler.phase == "open":
                    started[0] = time.monotonic()
            if line.startswith("RESULT "):
                sampler.stop()
                result = json.loads(line[len("RESULT "):])
                result["web_peak"] = max(web_pss(p) for ps in sampler.parts.values() for p in ps)
                settled = sampler.parts.get("graph")
                result["web_settled"] = min(web_pss(p) for p in settled) if settled else None
                return result
    finally:
        sampler.stop()
        app.stop()


def run_size(desktop, build, dist, root, bundled, notes_count):
    notes = os.path.join(root, "notes-%d.json" % notes_count)
    subprocess.run(["node", os.path.join(GRAPH, "notes.mjs"), str(notes_count), notes], check=True)
    with open(notes) as f:
        generated = json.load(f)
    nodes = len(generated) + len({t for n in generated for t in n["tags"]}) + len({e for n in generated for e in n["entities"]})
    css_dir = os.path.join(dist, "assets")
    css = os.path.join(css_dir, next(name for name in os.listdir(css_dir) if name.endswith(".css")))
    limits = LIMITS[notes_count]
    probes = {}
    for mode in ("ours", "bare"):
        probes[mode] = os.path.join(root, "%s-%d.js" % (mode, notes_count))
        with open(probes[mode], "w") as f:
            f.write("window.__qvBenchMode = %s; window.__qvBenchNodes = %d; window.__qvBenchNotes = %d; "
                    "window.__qvBenchOpenLimit = %d; window.__qvBenchCss = %s;\n"
                    % (json.dumps(mode), nodes, notes_count, limits[0] * 1000, json.dumps(EXTRA_CSS)))
            if mode == "bare":
                f.write(bundled + "\n")
            f.write(probe_text("seed_notes.js") + "\n")
            with open(os.path.join(GRAPH, "page-timing.js")) as timing:
                f.write(timing.read() + "\n")
            f.write(probe_text("graph_probe.js"))
    ours = [os.path.join(build, "bench", "desktop", "desktop_startup_app"), "--app-probe", probes["ours"]]
    started = [time.monotonic()]
    measure(desktop, ours + ["notes=" + notes], started, limits)  # seeds the notebook
    started = [time.monotonic()]
    result = measure(desktop, ours, started, limits)
    box = os.path.join(root, "box.json")
    with open(box, "w") as f:
        # A canvas never drawn: the box the view gives its canvas in this window.
        json.dump(result.get("box") or {"left": 272, "top": 137, "width": 904, "height": 639}, f)
    bare = [os.path.join(build, "bench", "desktop", "desktop_minimal_window"), dist, "--probe", probes["bare"],
            "notes=" + notes, "box=" + box, "css=" + css]
    started = [time.monotonic()]
    peer = measure(desktop, bare, started, limits)
    return {"notes": notes_count, "open_limit": limits[0], "nodes": nodes, "edges": notes_count * 8, "ours": result, "bare": peer}


def describe(side, open_limit):
    got = ", ".join("%s %.0f ms" % (key, side[key]) for key in ("open", "idle", "click", "drag") if has(side, key))
    memory = "web process peak %.0f MiB" % (side["web_peak"] / MIB)
    if side.get("web_settled"):
        memory += ", settled %.0f MiB" % (side["web_settled"] / MIB)
    if side.get("stopped"):
        return "stopped after %.0f s: %s; measured: %s (%s)" % (side["seconds"], side["stopped"], got or "nothing", memory)
    if not has(side, "open"):
        return "not drawn within %d s (%d of %d nodes drawn) (%s)" % (open_limit, side["drawn"], side["nodes"], memory)
    return "%s (%s)" % (got, memory)


def has(side, key):
    return side.get(key) is not None


def report(size):
    ours, bare = size["ours"], size["bare"]
    print("%d notes: %d nodes, %d edges" % (size["notes"], size["nodes"], size["edges"]))
    print("  ours: " + describe(ours, size["open_limit"]))
    print("  bare: " + describe(bare, size["open_limit"]))
    ok = True
    if size["notes"] == SIZES[0]:
        for key, name in (("open", "opening the view to a drawn canvas"), ("idle", "frame time while idle"),
                          ("drag", "frame time while dragging a note")):
            if not has(ours, key) or not has(bare, key):
                ok = False
                print("  %-36s not measured on both sides: MISSED" % name)
                continue
            ratio = ours[key] / bare[key]
            met = ratio <= GOALS[key]
            ok &= met
            print("  %-36s ours %8.1f ms  bare %8.1f ms  ratio %.2f (goal: at most %.1f): %s" % (
                name, ours[key], bare[key], ratio, GOALS[key], "ok" if met else "MISSED"))
        met = has(ours, "click") and ours["click"] <= CLICK_GOAL_MS
        ok &= met
        print("  %-36s ours %s  bare %s (goal: ours at most %d ms): %s" % (
            "a click on a note to its side panel", *("%8.1f ms" % s["click"] if has(s, "click") else "not measured"
                                                     for s in (ours, bare)), CLICK_GOAL_MS, "ok" if met else "MISSED"))
    else:
        met = has(ours, "open") and ours["open"] <= LARGE_OPEN_GOAL_MS
        ok &= met
        print("  a drawn canvas: %s (goal: within %d s): %s" % (
            "%.1f s" % (ours["open"] / 1000) if has(ours, "open") else "none", LARGE_OPEN_GOAL_MS // 1000,
            "ok" if met else "MISSED"))
        met = ours["web_peak"] < LARGE_MEMORY_GOAL
        ok &= met
        print("  web process peak %.0f MiB (goal: under %d MiB): %s" % (
            ours["web_peak"] / MIB, LARGE_MEMORY_GOAL / MIB, "ok" if met else "MISSED"))
    return ok


def main():
    build, dist = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    sizes = [int(s) for s in os.environ.get("QV_BENCH_GRAPH_SIZES", ",".join(map(str, SIZES))).split(",")]
    loopback_only()
    root = tempfile.mkdtemp(prefix="qv-graph-bench-")
    desktop = Desktop(root)
    try:
        bundled = os.path.join(root, "entry.js")
        subprocess.run(["node", "--input-type=module", "-e",
                        "import { bundle } from %s; import { writeFileSync } from 'node:fs'; writeFileSync(%s, bundle(%s));"
                        % (json.dumps(os.path.join(HERE, "..", "common", "browser.mjs")), json.dumps(bundled),
                           json.dumps(os.path.join(GRAPH, "entry.tsx")))], check=True, cwd=UI)
        with open(bundled) as f:
            bundled = f.read()
        results = [run_size(desktop, build, dist, root, bundled, n) for n in sizes]
    finally:
        desktop.close()
        shutil.rmtree(root, ignore_errors=True)
    ok = all([report(size) for size in results])
    print("graph bench: " + ("ok" if ok else "MISSED"))
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
