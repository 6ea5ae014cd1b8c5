#!/usr/bin/env python3
"""The web UI with 10,000 notes in our real window, against bare WebKitGTK windows in
the same run: the 15 s re-read's main-thread stall and memory.

reread_bench.py BUILD_DIR DIST_DIR

Ours (desktop_startup_app --app-probe: the whole web UI with reread_probe.js beside it)
seeds the generated notes once, then, after a reload, leaves the dashboard alone for
20 s, opens the notes view, types in its search field and, with a query typed, waits
for two re-reads. Goals:
- the longest main-thread stall during a re-read <= 1.3x the floor: the bare window
  receiving the same select answer as a script message and parsing it, nothing else;
- the first keystroke after a re-read <= 1.3x a keystroke before it (as fast, within
  the spread of a few runs);
- memory, PSS of the program's process and its WebKit processes, sampled once a second:
  with the notes view open, the lowest (settled) <= 1.2x a bare page holding the same
  notes in an array and drawing all of them as DOM cards, the highest (peak) <= 1.2x its
  highest; the dashboard's lowest <= the bare empty window's lowest + 2.5x the notes'
  JSON size. Beside it, for reference, the floor's window holding one answer's rows over
  a second parse: what receiving and parsing the answer leaves resident without any page.
"""

import json
import os
import shutil
import statistics
import sys
import tempfile
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "..", "tests", "support"))
from desktop import App, Desktop, Failure, loopback_only  # noqa: E402  (Xvfb, D-Bus and program handling)
from bridge_bench import goal_text, notes_and_answer, probe_text  # noqa: E402

NOTES = 10000
STALL_TARGET = 1.3
KEYSTROKE_TARGET = 1.3
MEMORY_TARGET = 1.2
DASHBOARD_JSON_FACTOR = 2.5
MIB = 1024 * 1024


def family(pid):
    """`pid` and every process descended from it."""
    children = {}
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                with open("/proc/%s/stat" % entry) as f:
                    parent = int(f.read().rsplit(")", 1)[1].split()[1])
            except (OSError, IndexError, ValueError):
                continue
            children.setdefault(parent, []).append(int(entry))
    found, todo = [], [pid]
    while todo:
        current = todo.pop()
        found.append(current)
        todo.extend(children.get(current, []))
    return found


def pss_bytes(pid):
    """PSS of one process in bytes (0 once it has gone)."""
    try:
        with open("/proc/%d/smaps_rollup" % pid) as f:
            return next(int(line.split()[1]) for line in f if line.startswith("Pss:")) * 1024
    except (OSError, StopIteration):
        return 0


class Sampler:
    """PSS of a program and its descendants once a second, filed under the phase its page
    last announced; per process name too, for the breakdown."""

    def __init__(self, app):
        self.app, self.phase, self.samples, self.parts = app, None, {}, {}
        self.running = True
        self.thread = threading.Thread(target=self.run, daemon=True)
        self.thread.start()

    def run(self):
        while self.running:
            if self.phase:
                total, parts = 0, {}
                for pid in family(self.app.process.pid):
                    try:
                        with open("/proc/%d/comm" % pid) as f:
                            name = f.read().strip()
                    except OSError:
                        continue
                    size = pss_bytes(pid)
                    total += size
                    parts[name] = parts.get(name, 0) + size
                self.samples.setdefault(self.phase, []).append(total)
                self.parts.setdefault(self.phase, []).append(parts)
            time.sleep(1)

    def stop(self):
        self.running = False
        self.thread.join()


def measure(desktop, command, phases):
    """Runs `command` until its RESULT line; its memory sampled in each of `phases`."""
    app = App(desktop, command)
    sampler = Sampler(app)
    try:
        while True:
            line = app.wait_line("", timeout=300)
            if line.startswith("FAILED "):
                raise SystemExit("re-read bench: %s: %s" % (command[0], line))
            if line.startswith("PHASE "):
                name = line[len("PHASE "):]
                sampler.phase = name if name in phases else None
            if line.startswith("RESULT "):
                sampler.stop()
                result = json.loads(line[len("RESULT "):])
                result["memory"] = sampler.samples
                result["parts"] = sampler.parts
                return result
    except Failure as failure:
        raise SystemExit("re-read bench: %s: %s; %s" % (command[0], failure, app.stderr()[-2000:]))
    finally:
        sampler.stop()
        app.stop()


def main():
    build, dist = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    loopback_only()
    root = tempfile.mkdtemp(prefix="qv-reread-bench-")
    desktop = Desktop(root)
    try:
        notes, answer, answer_line = notes_and_answer(root, NOTES)
        probes = {}
        for mode in ("ours", "floor", "cards", "empty"):
            probes[mode] = os.path.join(root, mode + ".js")
            with open(probes[mode], "w") as f:
                f.write("window.__qvBenchMode = %s; %s\n%s"
                        % (json.dumps(mode), answer_line, probe_text("seed_notes.js", "reread_probe.js")))
        ours = [os.path.join(build, "bench", "desktop", "desktop_startup_app"), "--app-probe", probes["ours"]]
        bare = lambda mode, named: [os.path.join(build, "bench", "desktop", "desktop_minimal_window"), dist,  # noqa: E731
                                    "--probe", probes[mode], named]
        # A first run seeds the database and writes the select's answer; the measured one
        # holds no file of the bench's, as the bare empty window holds only an empty one.
        measure(desktop, ours + ["notes=" + notes], ())
        result = measure(desktop, ours, ("dashboard", "notes"))
        floor = measure(desktop, bare("floor", "answer=" + answer), ("floor-held",))
        cards = measure(desktop, bare("cards", "notes=" + notes), ("cards-load", "cards"))
        nothing = os.path.join(root, "nothing")
        open(nothing, "w").close()
        empty = measure(desktop, bare("empty", "nothing=" + nothing), ("empty",))
        return report(result, floor, cards, empty, os.path.getsize(notes))
    finally:
        desktop.close()
        shutil.rmtree(root, ignore_errors=True)


def report(ours, floor, cards, empty, notes_bytes):
    med = lambda xs: statistics.median(xs)  # noqa: E731
    t, f = ours["times"], floor["times"]
    ms = lambda xs: "%.1f ms (%.1f-%.1f)" % (med(xs), min(xs), max(xs))  # noqa: E731
    print("notes: %d, notes text %.1f MB; the notes view draws %d cards" % (NOTES, notes_bytes / 1e6, ours["cards"]))
    print("  opening the notes view until painted %s; a keystroke in its search field %s" % (ms(t["open"]), ms(t["keystroke"])))
    print("  bare floor: the select answer as a script message + JSON.parse %s, its longest stall %s"
          % (ms(f["floor_total"]), ms(f["floor_stall"])))
    stall = max(t["reread_stall"])
    stall_ratio = stall / med(f["floor_stall"])
    after_ratio = max(t["keystroke_after_reread"]) / med(t["keystroke"])
    print("re-read with the notes view open and a query typed: longest stall %.1f ms (each: %s) / floor %.1f ms: "
          "ratio %.2f %s" % (stall, ", ".join("%.1f" % s for s in t["reread_stall"]), med(f["floor_stall"]),
                             stall_ratio, goal_text(stall_ratio, STALL_TARGET)))
    print("  (the first re-read's stall is the longest of a window that spans it, the others' each from its start)")
    print("first keystroke after a re-read %s / before %.1f ms: ratio %.2f %s"
          % (ms(t["keystroke_after_reread"]), med(t["keystroke"]), after_ratio, goal_text(after_ratio, KEYSTROKE_TARGET)))

    low = lambda r, phase: min(r["memory"][phase]) / MIB  # noqa: E731
    high = lambda r, phase: max(r["memory"][phase]) / MIB  # noqa: E731
    settled_ratio = low(ours, "notes") / low(cards, "cards")
    peak_ratio = high(ours, "notes") / max(high(cards, "cards-load"), high(cards, "cards"))
    dashboard_goal = low(empty, "empty") + DASHBOARD_JSON_FACTOR * notes_bytes / MIB
    print("memory (PSS of the program and its WebKit processes, lowest and highest of one sample a second):")
    for label, r, phase in (("ours, dashboard", ours, "dashboard"), ("ours, notes view", ours, "notes"),
                            ("bare page, all notes as DOM cards", cards, "cards"), ("bare empty window", empty, "empty"),
                            ("bare, the answer's rows held, re-read", floor, "floor-held")):
        parts = min(r["parts"][phase], key=lambda p: sum(p.values()))
        peak = max(max(samples) for name, samples in r["memory"].items() if name.startswith(phase)) / MIB
        print("  %-36s %6.0f MiB settled, %6.0f MiB peak  (settled: %s)" % (
            label, low(r, phase), peak,
            ", ".join("%s %.0f" % (name, size / MIB) for name, size in sorted(parts.items()))))
    print("notes view settled / bare page settled: ratio %.2f %s; peak / its peak: ratio %.2f %s"
          % (settled_ratio, goal_text(settled_ratio, MEMORY_TARGET), peak_ratio, goal_text(peak_ratio, MEMORY_TARGET)))
    dashboard_ratio = low(ours, "dashboard") / dashboard_goal
    print("dashboard settled %.0f MiB / bare empty + %.1fx notes JSON %.0f MiB: ratio %.2f %s"
          % (low(ours, "dashboard"), DASHBOARD_JSON_FACTOR, dashboard_goal, dashboard_ratio, goal_text(dashboard_ratio, 1)))
    print("  (for reference, the bare window holding the answer's rows over a re-read, no page: %.0f MiB settled, "
          "/ that goal %.2f)" % (low(floor, "floor-held"), low(floor, "floor-held") / dashboard_goal))
    ok = (stall_ratio <= STALL_TARGET and after_ratio <= KEYSTROKE_TARGET and settled_ratio <= MEMORY_TARGET
          and peak_ratio <= MEMORY_TARGET and dashboard_ratio <= 1)
    print("re-read bench: " + ("ok" if ok else "MISSED"))
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
