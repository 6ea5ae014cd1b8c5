#!/usr/bin/env python3
"""Desktop start-up and bridge round trip, ours against a minimal WebKitGTK window.

desktop_bench.py BUILD_DIR DIST_DIR

Start-up: wall time from starting the process to the page's DOMContentLoaded, for our
program's stack (configuration, services, embedded Brotli assets, bridge, tray) and for
a minimal window serving the same files from memory; runs alternate, the median of each
is compared, target: ours within 1.2 times the minimal window. Round trip: 1,000
sequential calls of get_app_version from the page through our bridge (gate, command
table, answer) against raw script-message round trips of the minimal window.
Runs under Xvfb in a network namespace with loopback only, like the desktop tests.
"""

import json
import os
import shutil
import statistics
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tests", "support"))
from desktop import App, Desktop, loopback_only  # noqa: E402  (Xvfb, D-Bus and program handling)
from bridge_bench import goal_text  # noqa: E402

RUNS = 7
TARGET = 1.2


def time_to_dcl(desktop, command, marks=None):
    """Seconds from starting the process to DOMContentLoaded; `marks` gets the time the
    window was made."""
    started = time.monotonic()
    app = App(desktop, command)
    try:
        app.wait_line("WINDOW")
        window = time.monotonic() - started
        app.wait_line("DOMCONTENTLOADED")
        if marks is not None:
            marks.append(window)
        return time.monotonic() - started
    finally:
        app.stop()


def roundtrip(desktop, command):
    app = App(desktop, command)
    try:
        return json.loads(app.wait_line("ROUNDTRIP ", timeout=120))
    finally:
        app.stop()


def main():
    build, dist = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    loopback_only()

    ours = [os.path.join(build, "bench", "desktop", "desktop_startup_app")]
    peer = [os.path.join(build, "bench", "desktop", "desktop_minimal_window"), dist]
    root = tempfile.mkdtemp(prefix="qv-desktop-bench-")
    desktop = Desktop(root)
    try:
        # One unmeasured start of each warms the page cache and the shader cache.
        time_to_dcl(desktop, ours)
        time_to_dcl(desktop, peer)
        ours_times, peer_times, ours_windows, peer_windows = [], [], [], []
        for _ in range(RUNS):
            ours_times.append(time_to_dcl(desktop, ours, ours_windows))
            peer_times.append(time_to_dcl(desktop, peer, peer_windows))
        ours_median, peer_median = statistics.median(ours_times), statistics.median(peer_times)
        ratio = ours_median / peer_median
        print("start-up to DOMContentLoaded, median of %d: ours %.3f s, minimal window %.3f s, ratio %.2f %s"
              % (RUNS, ours_median, peer_median, ratio, goal_text(ratio, TARGET)))
        print("  of which until the window is made: ours %.3f s, minimal window %.3f s"
              % (statistics.median(ours_windows), statistics.median(peer_windows)))
        ours_rt = roundtrip(desktop, ours + ["--roundtrip"])
        peer_rt = roundtrip(desktop, peer + ["--roundtrip"])
        print("bridge round trip of get_app_version over 1000 calls: ours median %.3f ms, p99 %.3f ms; "
              "raw script message median %.3f ms, p99 %.3f ms; ratio of medians %.2f (for reference)"
              % (ours_rt["median_ms"], ours_rt["p99_ms"], peer_rt["median_ms"], peer_rt["p99_ms"],
                 ours_rt["median_ms"] / max(peer_rt["median_ms"], 1e-6)))
        return 0 if ratio <= TARGET else 1
    finally:
        desktop.close()
        shutil.rmtree(root, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
