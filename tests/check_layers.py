#!/usr/bin/python3
# Pelorund — writing music as text.
# SPDX-License-Identifier: GPL-3.0-or-later
"""Fails when a source folder includes a header of a folder it may not use.

Usage: /usr/bin/python3 tests/check_layers.py [SRC_DIR]

The layers, lowest first, are described in docs/ARCHITECTURE.md; this table is their test. Every
quoted #include of a file under src/ must name a folder its own folder may use.
"""
import os
import re
import sys

CORE = {"common", "smf", "compiler", "mml", "import"}

# What each folder of src/ may include, besides itself.
ALLOWED = {
    "common": set(),
    "smf": {"common"},
    "compiler": {"common", "smf"},
    "mml": {"common", "smf", "compiler"},
    "import": {"common", "smf"},
    "editing": CORE,
    "playback": {"common", "smf"},
    "cli": CORE | {"playback"},
    "app": None,  # the windows may use everything
}

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')


def main():
    src = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "src")
    folders = sorted(entry for entry in os.listdir(src) if os.path.isdir(os.path.join(src, entry)))
    wrong = []
    for folder in folders:
        if folder not in ALLOWED:
            wrong.append(f"src/{folder}: a folder the layer table does not know; add it to {__file__}")
            continue
        allowed = ALLOWED[folder]
        for root, _, files in os.walk(os.path.join(src, folder)):
            for name in sorted(files):
                if not name.endswith((".h", ".cpp")):
                    continue
                path = os.path.join(root, name)
                with open(path, encoding="utf-8", errors="replace") as source:
                    for number, line in enumerate(source, 1):
                        match = INCLUDE.match(line)
                        if not match or "/" not in match.group(1):
                            continue
                        target = match.group(1).split("/")[0]
                        if target not in folders or target == folder or allowed is None or target in allowed:
                            continue
                        wrong.append(f"{os.path.relpath(path, os.path.dirname(src))}:{number}: "
                                     f"{folder} may not include {match.group(1)}")
    for line in wrong:
        print(line)
    print(f"{len(wrong)} include(s) against the layers" if wrong else "every include points down the layers")
    return 1 if wrong else 0


if __name__ == "__main__":
    sys.exit(main())
