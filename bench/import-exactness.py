#!/usr/bin/python3
# Pelorund — writing music as text.
# SPDX-License-Identifier: GPL-3.0-or-later
"""How much of each file an import brings back, for the default import and the exact one.

Usage: python3 bench/import-exactness.py [--cli PATH] [DIR]   (DIR: default ../shared/corpus/midi)

Every .mid/.kar file of DIR is imported with `pelorund-cli import` and with `import --exact`, the
MML is compiled back, and both SMFs are read with bench/smf_events.py (a reader of its own, not
Pelorund's). Times are compared in quarter notes (tick / division), so files at other divisions
compare. Per file and mode it prints: notes exact (channel, key, start, duration, velocity; a note
lasts to the next note message of its key), events kept by kind (channel, meta and system-exclusive
events found at the same time with the same bytes; end-of-track and running status aside), whether
the tempo map is the same, and the song length in ticks (at the file's division) and in seconds.
"""
import collections
import fractions
import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import smf_events  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)


class Song:
    def __init__(self, path):
        division, length, streams = smf_events.events(path)
        # Frames and ticks per frame: a quarter note of one second, as the exact import counts them.
        self.division = division if division < 0x8000 else (256 - (division >> 8)) * (division & 0xFF)
        self.length = fractions.Fraction(length, self.division)
        self.streams = {key: [(fractions.Fraction(t, self.division), m) for t, m in events]
                        for key, events in streams.items()}
        self.tempos = [(t, int.from_bytes(m[2:], "big")) for t, m in self.streams.get(("meta",), [])
                       if m[1] == 0x51 and len(m) == 5]

    def seconds(self, quarters):
        total, last, micros = 0.0, fractions.Fraction(0), 500000
        for t, value in self.tempos:
            if t >= quarters:
                break
            total += float(t - last) * micros / 1e6
            last, micros = t, value
        return total + float(quarters - last) * micros / 1e6

    def notes(self):
        found = []
        for key, events in self.streams.items():
            if key[0] != "note":
                continue
            for i, (t, m) in enumerate(events):
                if m[0] & 0xF0 == 0x90 and m[2] > 0:
                    end = events[i + 1][0] if i + 1 < len(events) else self.length
                    found.append((key[1], key[2], t, end - t, m[2]))
        return found

    def events_by_kind(self):
        kinds = collections.defaultdict(collections.Counter)
        for events in self.streams.values():
            for t, m in events:
                kinds[smf_events.kind_of(m)][(t, m)] += 1
        return kinds


def compare(original, result):
    notes_a = collections.Counter(original.notes())
    notes_b = collections.Counter(result.notes())
    kept = {}
    kinds_b = result.events_by_kind()
    for kind, events in original.events_by_kind().items():
        kept[kind] = (sum((events & kinds_b.get(kind, collections.Counter())).values()), sum(events.values()))
    return {
        "notes": (sum((notes_a & notes_b).values()), sum(notes_a.values())),
        "kept": kept,
        "tempo map same": original.tempos == result.tempos,
        "length ticks": int(result.length * original.division) - int(original.length * original.division),
        "length seconds": result.seconds(result.length) - original.seconds(original.length),
    }


def main():
    args = sys.argv[1:]
    cli = os.path.join(ROOT, "build", "bin", "pelorund-cli")
    if args[:1] == ["--cli"]:
        cli = args[1]
        args = args[2:]
    folder = args[0] if args else os.path.normpath(os.path.join(ROOT, "..", "shared", "corpus", "midi"))
    files = sorted(f for f in os.listdir(folder) if f.lower().endswith((".mid", ".kar")))
    for mode, flags in (("default", []), ("exact", ["--exact"])):
        totals = collections.defaultdict(lambda: [0, 0])
        notes_total = [0, 0]
        tempo_differs = length_differs = 0
        print(f"\n== {mode} import ==")
        print(f"{'file':42} {'notes exact':>15} {'events kept':>15} {'tempo map':>9} {'Δticks':>8} {'Δseconds':>9}")
        with tempfile.TemporaryDirectory() as work:
            for name in files:
                source = os.path.join(folder, name)
                mml = os.path.join(work, "out.mml")
                back = os.path.join(work, "out.mid")
                for old in (mml, back):
                    if os.path.exists(old):
                        os.remove(old)
                step = subprocess.run([cli, "import", source, "-o", mml, *flags], capture_output=True, text=True)
                if step.returncode == 0:
                    step = subprocess.run([cli, "compile", mml, "-o", back], capture_output=True, text=True)
                if step.returncode != 0 or not os.path.exists(back):
                    print(f"{name:42} failed: {(step.stderr or '').strip()[:60]}")
                    continue
                r = compare(Song(source), Song(back))
                notes_total[0] += r["notes"][0]
                notes_total[1] += r["notes"][1]
                kept = sum(k for k, _ in r["kept"].values())
                count = sum(n for _, n in r["kept"].values())
                for kind, (k, n) in r["kept"].items():
                    totals[kind][0] += k
                    totals[kind][1] += n
                tempo_differs += not r["tempo map same"]
                length_differs += r["length ticks"] != 0
                print(f"{name:42} {r['notes'][0]:7}/{r['notes'][1]:<7} {kept:7}/{count:<7} "
                      f"{'same' if r['tempo map same'] else 'differs':>9} {r['length ticks']:8} "
                      f"{r['length seconds']:9.3f}")
        share = 100.0 * notes_total[0] / notes_total[1] if notes_total[1] else 100.0
        print(f"notes exact: {notes_total[0]} of {notes_total[1]} ({share:.2f} %); tempo map differs in "
              f"{tempo_differs} files, length in {length_differs}")
        print("events kept by kind:")
        for kind in sorted(totals):
            k, n = totals[kind]
            print(f"  {kind:24} {k:8} of {n:8} ({100.0 * k / n:6.2f} %)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
