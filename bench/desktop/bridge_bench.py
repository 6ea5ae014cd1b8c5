#!/usr/bin/env python3
"""Large arguments and answers through the real window's bridge, against a bare
WebKitGTK window whose script-message handler answers at once, in the same run.

bridge_bench.py BUILD_DIR DIST_DIR

Both windows get the same page (index.html alone) and the same probe (bridge_probe.js
after the web UI's notes store). Ours: loadNotes of 10,000 notes (the store's read,
the select answered through the bridge), the export of those notes from the page
(JSON.stringify, export_notes through the bridge, whose message is large enough to go by
a POST to our scheme), the export's argument alone (to a command that ignores it) and
the select's answer alone. The bare window: the same bytes as raw script messages, both
ways, and through its scheme (a POST body, a GET answer). Both: messages of a few sizes
by script message and by POST, where the bridge chooses between the two. In process:
export_notes on the same notes text (bench/export's export_bench) and the select
through the SQL service without the bridge (timed inside our program).
Goals: export in our window / (bare transfer of the message + export_notes in process
+ JSON.stringify) <= 1.3, with the bare script message as the transfer (the engine's
message channel); the same with the bare POST is printed beside it. loadNotes / (bare
transfer of the answer + select in process) <= 1.3. Processes alternate; each does RUNS
of every step; medians over all.
Beside them each side's peak memory (VmHWM of the program's own process, not the web
process). Ours runs with the program's allocator settings, and once more with the C
library's defaults (in one process: it has no goal).
"""

import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tests", "support"))
sys.path.insert(0, os.path.join(HERE, "..", "common"))
from desktop import App, Desktop, Failure, loopback_only  # noqa: E402  (Xvfb, D-Bus and program handling)
from memory import peak_kib  # noqa: E402

PASSES = int(os.environ.get("QV_BENCH_PASSES", "2"))
NOTES = 10000
TARGET = 1.3
# The probe's message sizes, and the bridge's choice between them (the bridge script's).
SIZES = [1024, 4096, 16384, 65536, 131072, 262144, 524288, 1048576, 4194304]
LARGE_MESSAGE = 16384
UI = os.path.join(HERE, "..", "..", "ui")


def goal_text(ratio, goal):
    """How a figure stands against its goal, as every goal line of the benches ends."""
    return "(goal: at most %.1f): %s" % (goal, "ok" if ratio <= goal else "MISSED")


def probe_text(*names):
    """The named scripts of this folder, one after another, as one probe's text."""
    texts = []
    for name in names:
        with open(os.path.join(HERE, name)) as f:
            texts.append(f.read())
    return "\n".join(texts)


def notes_and_answer(root, count):
    """`count` generated notes (bench/export's) in a file in `root`; where in `root` the
    seeding run of our window writes the select's answer; the probe's line that names
    that file to the page. The two paths and the line."""
    notes, answer = os.path.join(root, "notes.json"), os.path.join(root, "answer.json")
    subprocess.run([sys.executable, os.path.join(HERE, "..", "export", "generate_notes.py"), str(count), notes],
                   check=True)
    return notes, answer, "window.__qvBenchAnswerFile = %s;" % json.dumps(answer)


def probe_script(path):
    """The notes store bundled for the page, then the probe."""
    bundle = subprocess.run(
        [os.path.join(UI, "node_modules", ".bin", "esbuild"), os.path.join(HERE, "..", "ui-load", "entry.ts"),
         "--bundle", "--format=iife", "--minify", "--log-level=warning"],
        cwd=UI, check=True, capture_output=True, text=True).stdout
    with open(path, "w") as f:
        f.write(bundle + "\n" + probe_text("seed_notes.js", "bridge_probe.js"))


def measure(desktop, command, env=None):
    app = App(desktop, command, env=env)
    try:
        text = app.wait_line("RESULT ", timeout=600)
        result = json.loads(text)
        result["peak_kib"] = peak_kib(app.process.pid)
        print("  (%s window measured)" % result["window"], file=sys.stderr, flush=True)
        return result
    except Failure:
        failed = [line for line in app.seen if line.startswith("FAILED ")]
        raise SystemExit("bridge bench: %s: %s" % (command[0], failed or app.stderr()[-2000:]))
    finally:
        app.stop()


def median(results, name):
    values = [t for r in results for t in r["times"][name]]
    return statistics.median(values), min(values), max(values)


def export_alone(build, notes, home):
    out = subprocess.run([os.path.join(build, "bench", "export", "export_bench"), "export", notes, "5"],
                         env=dict(os.environ, HOME=home), check=True, capture_output=True, text=True).stdout
    return float(out.split()[0]) * 1e3


def main():
    build, dist = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    loopback_only()

    root = tempfile.mkdtemp(prefix="qv-bridge-bench-")
    desktop = Desktop(root)
    try:
        notes, answer, answer_line = notes_and_answer(root, NOTES)
        probe = os.path.join(root, "probe.js")
        probe_script(probe)
        ours_probe = os.path.join(root, "ours-probe.js")
        with open(ours_probe, "w") as f, open(probe) as p:
            f.write(answer_line + "\n" + p.read())
        ours = [os.path.join(build, "bench", "desktop", "desktop_startup_app"), "--probe", ours_probe, "notes=" + notes]
        bare = [os.path.join(build, "bench", "desktop", "desktop_minimal_window"), dist, "--probe", probe,
                "notes=" + notes, "answer=" + answer, "answer_ascii=" + answer + ".ascii"]
        home = desktop.env["HOME"]
        exports = os.path.join(home, "exports")
        os.makedirs(exports)

        def clear_exports():
            shutil.rmtree(os.path.join(home, "QuorvanelExports"), ignore_errors=True)

        # The first run of ours seeds the database and writes the select's answer.
        measure(desktop, ours)
        clear_exports()
        with open(answer, encoding="utf-8") as f, open(answer + ".ascii", "w") as out:
            out.write(json.dumps(json.load(f), ensure_ascii=True, separators=(",", ":")))
        ours_runs, bare_runs, default_runs, alone = [], [], [], []
        default_env = dict(desktop.env, QV_BENCH_DEFAULT_ALLOCATOR="1")
        for n in range(PASSES):
            ours_runs.append(measure(desktop, ours))
            clear_exports()
            bare_runs.append(measure(desktop, bare))
            # For reference only, so once.
            if n == 0:
                default_runs.append(measure(desktop, ours, env=default_env))
                clear_exports()
            alone.append(export_alone(build, notes, exports))
            shutil.rmtree(exports)
            os.makedirs(exports)
            clear_exports()
        return report(ours_runs, bare_runs, default_runs, alone, notes, answer)
    finally:
        desktop.close()
        shutil.rmtree(root, ignore_errors=True)


def report(ours, bare, defaults, alone, notes, answer):
    mb = lambda path: os.path.getsize(path) / 1e6  # noqa: E731
    line = lambda label, m: print("  %-58s %8.1f ms  (%.1f-%.1f)" % (label, *m))  # noqa: E731
    message_mb = ours[0]["message_bytes"] / 1e6
    print("notes: %d; notes text %.1f MB, export message %.1f MB (characters), select answer %.1f MB"
          % (ours[0]["notes"], mb(notes), message_mb, mb(answer)))
    print("medians of %d (%d processes each, alternating; range in brackets)" % (PASSES * 5, PASSES))
    m = {name: median(ours, name) for name in ours[0]["times"]}
    b = {name: median(bare, name) for name in bare[0]["times"]}
    select_alone = statistics.median(r["select_alone"] for r in ours)
    export_in_process = statistics.median(alone)
    line("ours: the export's argument alone (get_app_version, by POST)", m["argument"])
    line("bare: the same message as a script message", b["argument"])
    line("bare: the same message as a POST body to its scheme", b["scheme_argument"])
    print("  messages by size, script message / POST (ms; the bridge posts above %d characters):" % LARGE_MESSAGE)
    for size in SIZES:
        print("    %8d characters: ours %7.2f / %7.2f   bare %7.2f / %7.2f" % (
            size, m["message_%d" % size][0], m["request_%d" % size][0],
            b["message_%d" % size][0], b["request_%d" % size][0]))
    line("ours: the select's answer alone (with JSON.parse)", m["answer"])
    line("bare: the same answer as a script message (string)", b["answer"])
    line("bare: JSON.parse of that answer", b["answer_parse"])
    line("bare: the same answer as a GET from its scheme (text)", b["scheme_answer"])
    line("bare: the answer with non-ASCII escaped, as a script message", b["ascii_answer"])
    line("bare: JSON.parse of that", b["ascii_answer_parse"])
    line("ours: the notes text as an answer (with JSON.parse)", m["notes_answer"])
    line("bare: the notes text as a script message (string)", b["notes_answer"])
    print("  %-58s %8.1f ms" % ("select in process (SQL service, no bridge)", select_alone))
    print("  %-58s %8.1f ms" % ("export_notes in process", export_in_process))
    line("JSON.stringify of the notes (ours)", m["stringify"])
    export_floor = b["argument"][0] + export_in_process + m["stringify"][0]
    export_ratio = m["export"][0] / export_floor
    post_floor = b["scheme_argument"][0] + export_in_process + m["stringify"][0]
    load_floor = b["answer"][0] + select_alone
    load_ratio = m["load_notes"][0] / load_floor
    ok = export_ratio <= TARGET and load_ratio <= TARGET
    print("export of %d notes in our window %.1f ms (%.1f-%.1f) / (bare script message + export_notes + "
          "stringify) %.1f ms: ratio %.2f %s" % (NOTES, *m["export"], export_floor, export_ratio,
                                                goal_text(export_ratio, TARGET)))
    print("  the same / (bare POST + export_notes + stringify) %.1f ms: ratio %.2f; the argument alone: ours / "
          "bare script message %.2f, ours / bare POST %.2f"
          % (post_floor, m["export"][0] / post_floor, m["argument"][0] / b["argument"][0],
             m["argument"][0] / b["scheme_argument"][0]))
    print("loadNotes of %d notes in our window %.1f ms (%.1f-%.1f) / (bare transfer + select in process) "
          "%.1f ms: ratio %.2f %s" % (NOTES, *m["load_notes"], load_floor, load_ratio, goal_text(load_ratio, TARGET)))
    peak = lambda runs: statistics.median(r["peak_kib"] for r in runs) / 1024  # noqa: E731
    print("peak memory of the program's process: ours %.0f MiB, ours with the C library's default allocator "
          "settings %.0f MiB, bare window %.0f MiB" % (peak(ours), peak(defaults), peak(bare)))
    print("  with the default allocator settings (one process, for reference): loadNotes %.1f ms, export %.1f ms, "
          "the argument alone %.1f ms"
          % (median(defaults, "load_notes")[0], median(defaults, "export")[0], median(defaults, "argument")[0]))
    print("bridge bench: " + ("ok" if ok else "MISSED"))
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
