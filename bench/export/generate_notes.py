#!/usr/bin/env python3
"""Writes the benchmark's notesJson: N notes of realistic size (about 2.5 KB each, some
non-ASCII, line breaks and quotes), compact as the page's JSON.stringify writes it.

usage: generate_notes.py COUNT OUT_FILE
"""
import json
import random
import sys

WORDS = (
    "the of and to in is it that for on with as was at by this from be have or are not but "
    "meeting project idea research draft review notes plan design system data model user "
    "garden coffee morning evening travel book chapter recipe budget focus habit sleep "
    "quarter roadmap deadline feedback summary insight question answer follow-up reminder"
).split()
RICH = ["café", "naïve", "Zürich", "Ångström", "中文", "日本語", "한국어", "😀", "🚀", "—", "€"]
TAGS = ["work", "personal", "ideas", "reading", "health", "finance", "travel", "todo", "ml", "cooking"]
ENTITIES = ["Ada Lovelace", "Berlin", "OpenStreetMap", "Q3 plan", "Dr. Müller", "東京", "Project X"]


def sentence(rng, words):
    parts = []
    for _ in range(words):
        parts.append(rng.choice(RICH) if rng.random() < 0.03 else rng.choice(WORDS))
    text = " ".join(parts).capitalize()
    if rng.random() < 0.1:
        text = 'He said "' + text + '"'
    return text + rng.choice([".", ".", ".", "?", "!"])


def paragraph(rng, chars):
    out = []
    size = 0
    while size < chars:
        s = sentence(rng, rng.randint(6, 18))
        out.append(s)
        size += len(s) + 1
        if rng.random() < 0.15:
            out.append("\n\n- " + sentence(rng, 5) + "\n")
    return " ".join(out)


def stamp(rng):
    return "2024-%02d-%02dT%02d:%02d:%02d.%03dZ" % (
        rng.randint(1, 12), rng.randint(1, 28), rng.randint(0, 23),
        rng.randint(0, 59), rng.randint(0, 59), rng.randint(0, 999))


def note(rng, i):
    content = paragraph(rng, rng.randint(1200, 2600))
    return {
        "id": "%08x-%04x-4%03x-a%03x-%012x" % (rng.getrandbits(32), rng.getrandbits(16), i % 4096,
                                              rng.getrandbits(12), rng.getrandbits(48)),
        "title": content[:60] + ("..." if len(content) > 60 else ""),
        "content": content,
        "tags": rng.sample(TAGS, rng.randint(1, 5)),
        "entities": rng.sample(ENTITIES, rng.randint(0, 4)),
        "connections": [sentence(rng, 3)[:-1] for _ in range(rng.randint(0, 3))],
        "summary": paragraph(rng, rng.randint(80, 200)),
        "source": "screenshot" if rng.random() < 0.1 else "text",
        "image": "/home/user/Pictures/shot-%d.png" % i if rng.random() < 0.1 else "",
        "created_at": stamp(rng),
        "updated_at": stamp(rng),
    }


def main():
    count, out = int(sys.argv[1]), sys.argv[2]
    rng = random.Random(20240101)
    notes = [note(rng, i) for i in range(count)]
    with open(out, "w", encoding="utf-8") as f:
        f.write(json.dumps(notes, ensure_ascii=False, separators=(",", ":")))


if __name__ == "__main__":
    main()
