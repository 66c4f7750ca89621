#!/usr/bin/env python3
# Pelorund — writing music as text.
# SPDX-License-Identifier: GPL-3.0-or-later
"""Times two commands in turn and prints a table row: both medians and the peer's over ours.

Each round runs both, in a new random order. Timed in separate blocks (as hyperfine runs them),
the machine's drift between the blocks enters the ratio; taken in turn, both see the same machine,
and neither always runs right after the other.

Usage: bench/in-turn.py ROUNDS LABEL OURS PEER [OTHER...]   (each a command line)

OTHER commands (another build of ours, say) run in the same rounds; each gets a row of its own
against the same peer, labelled "LABEL (other 1)" and so on.
"""
import os
import random
import shlex
import statistics
import sys
import time


def main() -> None:
    rounds, label, ours, peer, others = int(sys.argv[1]), sys.argv[2], sys.argv[3], sys.argv[4], sys.argv[5:]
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
            start = time.perf_counter()
            pid = os.posix_spawnp(argv[0], argv, os.environ, file_actions=silenced)
            _, status = os.waitpid(pid, 0)
            times[name].append(time.perf_counter() - start)
            if os.waitstatus_to_exitcode(status) != 0:
                sys.exit(f"in-turn: '{' '.join(argv)}' failed")
    peer_ms = statistics.median(times["peer"]) * 1000
    for name in commands:
        if name == "peer":
            continue
        ours_ms = statistics.median(times[name]) * 1000
        row_label = label if name == "ours" else f"{label} ({name})"
        print(f"| {row_label} | {ours_ms:.2f} ms | {peer_ms:.2f} ms | {peer_ms / ours_ms:.2f} |")


if __name__ == "__main__":
    main()
