#!/usr/bin/python3
# Pelorund — writing music as text.
# SPDX-License-Identifier: GPL-3.0-or-later
"""Exact import round trip: every fixture below and every file of the corpus is imported with
`pelorund-cli import --exact`, compiled back, and both files are compared by an independent reader
(bench/smf_events.py): the same division, the same length to the tick, the same channel and meta
events at the same ticks. Usage: exact_roundtrip.py CLI [CORPUS_DIR]"""
import os
import random
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "bench"))
import smf_events  # noqa: E402


def varlen(value):
    out = [value & 0x7F]
    value >>= 7
    while value:
        out.insert(0, 0x80 | (value & 0x7F))
        value >>= 7
    return bytes(out)


def smf(division, tracks, fmt=None):
    """tracks: lists of (absolute tick, bytes), written with delta times and an end of track."""
    fmt = (0 if len(tracks) == 1 else 1) if fmt is None else fmt
    out = b"MThd" + (6).to_bytes(4, "big") + fmt.to_bytes(2, "big") + len(tracks).to_bytes(2, "big")
    out += division.to_bytes(2, "big")
    for events in tracks:
        body = b""
        last = 0
        for tick, message in sorted(events, key=lambda e: e[0]):
            body += varlen(tick - last) + message
            last = tick
        body += b"\x00\xff\x2f\x00"
        out += b"MTrk" + len(body).to_bytes(4, "big") + body
    return out


def meta(kind, data):
    return bytes([0xFF, kind]) + varlen(len(data)) + data


def notes(channel, start, pattern):
    """pattern: (offset, key, length, velocity) tuples as note-on and note-off (velocity 0)."""
    events = []
    for offset, key, length, velocity in pattern:
        events.append((start + offset, bytes([0x90 | channel, key, velocity])))
        events.append((start + offset + length, bytes([0x80 | channel, key, 0])))
    return events


def fixtures():
    rnd = random.Random(14)
    chords = [(i * 120, key, 110 + i % 7, 40 + i) for i in range(16) for key in (60, 64, 67)]
    yield "format 0 at 96, chords", smf(96, [notes(0, 0, [(i * 96, 60 + i % 12, 96, 100) for i in range(8)])])
    yield "format 1 at 960, overlapping chords", smf(960, [[(0, meta(0x51, b"\x07\xa1\x20"))], notes(1, 0, chords)])
    for division in (97, 1000, 7, 32767):
        yield "odd division %d" % division, smf(division, [notes(2, 5, [(i * 13, 40 + i, 17, 64) for i in range(20)])])
    yield "dense controllers and bends", smf(480, [
        [(t, bytes([0xB0, t % 128, (t * 7) % 128])) for t in range(0, 3000, 3)] +
        [(t, bytes([0xE0, t % 128, (t // 128) % 128])) for t in range(0, 3000, 2)] +
        [(t, bytes([0xE0, 0, 64])) for t in (3001, 3002, 3003)] +  # the same bend again
        [(3000, bytes([0xC0, 5])), (3000, bytes([0xD0, 9])), (3001, bytes([0xA0, 60, 3]))]])
    yield "tempo ramp to the microsecond", smf(480, [
        [(i * 10, meta(0x51, (400000 + i * 777).to_bytes(3, "big"))) for i in range(200)],
        notes(0, 0, [(0, 60, 2000, 90)])])
    yield "same key struck while it sounds", smf(120, [
        notes(3, 0, [(0, 60, 100, 80), (50, 60, 100, 70), (100, 60, 0, 60), (100, 60, 40, 50)]) +
        [(300, bytes([0x93, 61, 90])), (300, bytes([0x83, 61, 64])),  # a release velocity
         (400, bytes([0x83, 62, 0])), (500, bytes([0x93, 0, 100])), (600, bytes([0x93, 63, 1]))]])
    yield "long system exclusive and meta events", smf(192, [[
        (0, b"\xf0" + varlen(1001) + bytes(rnd.randrange(128) for _ in range(1000)) + b"\xf7"),
        (10, b"\xf0\x03\x7e\x7f\xf7"), (20, b"\xf7\x02\x90\x40"),
        (30, meta(0x58, b"\x03\x03\x18\x08")), (30, meta(0x59, b"\xfd\x01")),
        (40, meta(0x03, b"Piano \"1\"")), (40, meta(0x05, "歌".encode("cp932"))), (50, meta(0x01, b"")),
        (60, meta(0x7F, bytes(range(256)) * 3)), (70, meta(0x06, b"A{b}'c")),
        (9000, b"\xb0\x07\x64")]])
    yield "SMPTE 25 frames, 40 ticks", smf(0x10000 - 25 * 256 + 40, [notes(0, 0, [(0, 60, 33, 90)])])
    yield "running status", b"MThd\x00\x00\x00\x06\x00\x00\x00\x01\x00\x60MTrk\x00\x00\x00\x11" \
        b"\x00\x90\x3c\x40\x10\x3c\x00\x00\x40\x40\x10\x40\x00\x00\xff\x2f\x00"


def round_trip(cli, path, work):
    mml = os.path.join(work, "out.mml")
    mid = os.path.join(work, "out.mid")
    for old in (mml, mid):
        if os.path.exists(old):
            os.remove(old)
    subprocess.run([cli, "import", "--exact", path, "-o", mml], check=True, capture_output=True)
    subprocess.run([cli, "compile", mml, "-o", mid], check=True, capture_output=True)
    a = smf_events.events(path)
    b = smf_events.events(mid)
    lost, added = smf_events.differences(a[2], b[2])
    problems = []
    if b[0] != a[0] and a[0] < 0x8000:
        problems.append("division %d became %d" % (a[0], b[0]))
    if a[0] < 0x8000 and a[1] != b[1]:
        problems.append("length %d became %d" % (a[1], b[1]))
    if a[0] >= 0x8000:
        # Frames become ticks of a one-second quarter note: that tempo is the one event added.
        added.subtract({"meta 51": 1})
        added = +added
    if lost or added:
        problems.append("lost %s, added %s" % (dict(lost), dict(added)))
    return problems


def main():
    cli = sys.argv[1]
    corpus = sys.argv[2] if len(sys.argv) > 2 else None
    failures = 0
    with tempfile.TemporaryDirectory() as work:
        cases = list(fixtures())
        if corpus and os.path.isdir(corpus):
            cases += [(name, None) for name in sorted(os.listdir(corpus)) if name.lower().endswith((".mid", ".kar"))]
        for name, data in cases:
            path = os.path.join(corpus, name) if data is None else os.path.join(work, "in.mid")
            if data is not None:
                with open(path, "wb") as f:
                    f.write(data)
            problems = round_trip(cli, path, work)
            if problems:
                failures += 1
                print("FAIL %s: %s" % (name, "; ".join(problems)))
        print("%d of %d files come back event for event" % (len(cases) - failures, len(cases)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
