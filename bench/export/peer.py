#!/usr/bin/env python3
"""The peer: Python's json module on the same notes text, one operation per process so
the peak memory is that operation's.

usage: peer.py loads NOTES_FILE RUNS
       peer.py dumps NOTES_FILE RUNS OUT_FILE
Prints: "<median seconds> <peak resident KiB>".
"""
import json
import resource
import sys
import time


def median(runs, f):
    times = []
    for _ in range(runs):
        start = time.perf_counter()
        f()
        times.append(time.perf_counter() - start)
    times.sort()
    return times[len(times) // 2]


def main():
    mode, path, runs = sys.argv[1], sys.argv[2], int(sys.argv[3])
    with open(path, encoding="utf-8") as f:
        text = f.read()
    if mode == "loads":
        seconds = median(runs, lambda: json.loads(text))
    else:
        out = sys.argv[4]
        notes = json.loads(text)
        # The members in the export's field order, `image` always present.
        fields = ["id", "title", "content", "tags", "entities", "connections", "summary", "source",
                  "image", "created_at", "updated_at"]
        notes = [{k: n.get(k, "") for k in fields} for n in notes]

        def dump():
            with open(out, "w", encoding="utf-8") as f:
                f.write(json.dumps(notes, indent=2, ensure_ascii=False))

        seconds = median(runs, dump)
    print("%.6f %d" % (seconds, resource.getrusage(resource.RUSAGE_SELF).ru_maxrss))


if __name__ == "__main__":
    main()
