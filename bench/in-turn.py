#!/usr/bin/env python3
# Pelorund — writing music as text.
# SPDX-License-Identifier: GPL-3.0-or-later
"""Times two commands in turn and prints a table row: both medians and the peer's over ours.

Each round runs both, in a new random order. Timed in separate blocks (as hyperfine runs them),
the machine's drift between the blocks enters the ratio; taken in turn, both see the same machine,
and neither always runs right after the other.

Usage: bench/in-turn.py [--after-itself] ROUNDS LABEL OURS PEER [OTHER...]   (each a command line)

OTHER commands (another build of ours, say) run in the same rounds; each gets a row of its own
against the same peer, labelled "LABEL (other 1)" and so on.

--after-itself runs each command twice in a row and times the second run. Work a program leaves
behind when it ends (a file system writing out a file the program truncated) slows whatever runs
next: in plain turns a program is charged with part of the other's; after itself, each is charged
with its own, as in hyperfine's blocks, while the rounds still keep the drift out.
"""
import os
import random
import shlex
import statistics
import sys
import time


def run(argv: list, file_actions: list) -> float:
    """Runs the command to its end; returns the seconds it took."""
    start = time.perf_counter()
    pid = os.posix_spawnp(argv[0], argv, os.environ, file_actions=file_actions)
    _, status = os.waitpid(pid, 0)
    seconds = time.perf_counter() - start
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit(f"in-turn: '{' '.join(argv)}' failed")
    return seconds


def main() -> None:
    args = sys.argv[1:]
    after_itself = bool(args) and args[0] == "--after-itself"
    if after_itself:
        args = args[1:]
    rounds, label, ours, peer, others = int(args[0]), args[1], args[2], args[3], args[4:]
    commands = {"ours": shlex.split(ours), "peer": shlex.split(peer)}
    for number, other in enumerate(others, 1):
        commands[f"other {number}"] = shlex.split(other)
    times = {name: [] for name in commands}
    quiet = os.open(os.devnull, os.O_WRONLY)
    silenced = [(os.POSIX_SPAWN_DUP2, quiet, 1), (os.POSIX_SPAWN_DUP2, quiet, 2)]
    order = list(commands)
    for _ in range(rounds):
        random.shuffle(order)
        for name in order:
            argv = commands[name]
            if after_itself:
                run(argv, silenced)
            times[name].append(run(argv, silenced))
    peer_ms = statistics.median(times["peer"]) * 1000
    for name in commands:
        if name == "peer":
            continue
        ours_ms = statistics.median(times[name]) * 1000
        row_label = label if name == "ours" else f"{label} ({name})"
        print(f"| {row_label} | {ours_ms:.2f} ms | {peer_ms:.2f} ms | {peer_ms / ours_ms:.2f} |")


if __name__ == "__main__":
    main()
