#!/usr/bin/python3
"""Prints "<file name> <notes>" for every .mid and .kar file of a folder, read with mido (an
independent parser): the note-on events of velocity above 0. A file mido cannot read gets "-"."""
import os
import sys

import mido

folder = sys.argv[1]
for name in sorted(os.listdir(folder)):
    if not name.lower().endswith((".mid", ".kar")):
        continue
    try:
        smf = mido.MidiFile(os.path.join(folder, name), clip=True)
    except Exception:  # a file broken on purpose: only our readers must cope with it
        print(name, "-")
        continue
    print(name, sum(1 for track in smf.tracks for m in track if m.type == "note_on" and m.velocity > 0))
