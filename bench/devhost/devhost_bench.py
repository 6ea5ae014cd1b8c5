#!/usr/bin/env python3
"""The development host's large bodies, each against a peer in the same run.

devhost_bench.py BUILD_DIR

Receive: one bridge call carrying the notesJson of 10,000 generated notes (the export's
argument; get_app_version, which ignores it, so only receiving and reading the message
count), posted by curl to the development host and to a minimal Python http.server
sink that only reads the body; target: ours within 2 times the sink.
Select: the select of 10,000 notes through the development host, curl to /dev/null, end
to end, against `sqlite3 -json` of the same rows from the same file; target: not
slower. Beside it the peak memory of a host that only did those selects, and the
tool's. Runs alternate; medians.
"""

import json
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "common"))
from memory import peak_kib  # noqa: E402

RUNS = 9
QUERY = "SELECT * FROM notes ORDER BY created_at DESC"
DB = "sqlite:quorvanel.db"
READY = re.compile(r"^QUORVANEL_DEVHOST http://127\.0\.0\.1:(\d+)/\?token=(\w+)$")

SINK = r"""
import http.server
class Sink(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    def do_POST(self):
        body = self.rfile.read(int(self.headers["Content-Length"]))
        answer = b'{"ok":true,"value":"%d"}' % len(body)
        self.send_response(200)
        self.send_header("Content-Length", str(len(answer)))
        self.end_headers()
        self.wfile.write(answer)
    def log_message(self, *args):
        pass
server = http.server.HTTPServer(("127.0.0.1", 0), Sink)
print("QUORVANEL_DEVHOST http://127.0.0.1:%d/?token=none" % server.server_port, flush=True)
server.serve_forever()
"""


class Server:
    def __init__(self, command):
        self.process = subprocess.Popen(command, stdout=subprocess.PIPE, text=True)
        match = READY.match(self.process.stdout.readline().strip())
        if not match:
            raise SystemExit("%s did not start" % command[0])
        self.port, self.token = int(match.group(1)), match.group(2)

    def post(self, body_file, output="/dev/null"):
        """Seconds from curl's start to its end, posting the file."""
        start = time.monotonic()
        subprocess.run(["curl", "-sf", "-o", output, "-H", "X-Bridge-Token: " + self.token,
                        "-H", "Content-Type: application/json", "-H", "Expect:",
                        "--data-binary", "@" + body_file, "http://127.0.0.1:%d/__bridge" % self.port],
                       check=True)
        return time.monotonic() - start

    def stop(self):
        self.process.terminate()
        self.process.wait()


def devhost(build, root, name):
    data = os.path.join(root, name)
    os.makedirs(data, exist_ok=True)
    return Server([os.path.join(build, "platform", "devhost", "quorvanel-devhost"),
                   "--data-dir", data, "--home", root])


def write_json(path, value):
    with open(path, "w", encoding="utf-8") as out:
        json.dump(value, out, ensure_ascii=False)


def receive(build, root):
    notes = os.path.join(root, "notes.json")
    subprocess.run([sys.executable, os.path.join(HERE, "..", "export", "generate_notes.py"), "10000", notes],
                   check=True)
    with open(notes, encoding="utf-8") as f:
        text = f.read()
    body = os.path.join(root, "receive.json")
    write_json(body, {"cmd": "get_app_version", "args": {"format": "json", "notesJson": text}})
    ours, sink = devhost(build, root, "receive"), Server([sys.executable, "-c", SINK])
    try:
        ours.post(body), sink.post(body)  # warm up
        ours_times, sink_times = [], []
        for _ in range(RUNS):
            ours_times.append(ours.post(body))
            sink_times.append(sink.post(body))
    finally:
        ours.stop()
        sink.stop()
    ours_median, sink_median = statistics.median(ours_times), statistics.median(sink_times)
    ratio = ours_median / sink_median
    size = os.path.getsize(body) / 1e6
    print("receive a %.1f MB bridge call (median of %d): development host %.1f ms, minimal Python sink %.1f ms, "
          "ratio %.2f (goal: at most 2): %s" % (size, RUNS, ours_median * 1e3, sink_median * 1e3, ratio,
                                           "ok" if ratio <= 2 else "MISSED"))
    return ratio <= 2


def select(build, root):
    data = os.path.join(root, "select")
    os.makedirs(data)
    subprocess.run([os.path.join(build, "bench", "services", "services_bench"), "fill", data], check=True)
    db_file = os.path.join(data, "quorvanel.db")
    host = devhost(build, root, "select")
    call = os.path.join(root, "select.json")
    try:
        write_json(call, {"cmd": "plugin:sql|load", "args": {"db": DB}})
        host.post(call)
        write_json(call, {"cmd": "plugin:sql|select", "args": {"db": DB, "query": QUERY}})
        answer = os.path.join(root, "answer.json")
        host.post(call, answer)
        answer_size = os.path.getsize(answer)
        before = peak_kib(host.process.pid)
        ours, peer = [], []
        for _ in range(RUNS):
            ours.append(host.post(call))
            start = time.monotonic()
            subprocess.run(["sqlite3", "-json", db_file, QUERY], stdout=subprocess.DEVNULL, check=True)
            peer.append(time.monotonic() - start)
        peak = peak_kib(host.process.pid)
        # Measured apart: a child's peak counts what it held before exec, this script's
        # memory included.
        timed = subprocess.run(["/usr/bin/time", "-f", "%M", "sqlite3", "-json", db_file, QUERY],
                               stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True, check=True)
        peer_peak = int(timed.stderr.strip().splitlines()[-1])
    finally:
        host.stop()
    ours_median, peer_median = statistics.median(ours), statistics.median(peer)
    ratio = ours_median / peer_median
    print("select of 10000 notes, %.1f MB answer (median of %d): development host end to end %.1f ms, "
          "sqlite3 -json %.1f ms, ratio %.2f (goal: at most 1): %s"
          % (answer_size / 1e6, RUNS, ours_median * 1e3, peer_median * 1e3, ratio,
             "ok" if ratio <= 1 else "MISSED"))
    print("  peak memory: development host %d MiB (%d MiB after its first select), sqlite3 -json %d MiB"
          % (peak // 1024, before // 1024, peer_peak // 1024))
    return ratio <= 1


def main():
    build = os.path.abspath(sys.argv[1])
    root = tempfile.mkdtemp(prefix="qv-devhost-bench-")
    try:
        received = receive(build, root)
        selected = select(build, root)
        return 0 if received and selected else 1
    finally:
        shutil.rmtree(root, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
