#!/bin/sh
# Times pelorund-cli on small hostile inputs that used to run for minutes or fill memory and disk:
# loops over blanks and comments, a long text repeated, a warning on every pass of a loop, and a
# tiny MIDI file at the slowest tempo. Prints the wall time, the peak memory, the exit status and
# the size of what was written; a run longer than the limit is stopped and shown as such.
#
#   bench/runaway-sources.sh PELORUND-CLI [SECONDS-LIMIT]     (needs GNU time, python3)
set -eu
cli=$(realpath "$1")
limit=${2:-120}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

python3 - <<'EOF'
blanks = " " * 10_000
mebibyte = "x" * (1 << 20)
sources = {
    "blank-loop.mml": "[" + blanks + "]50000000",
    "comment-loop.mml": "[{" + mebibyte + "}]1000000",
    "text-loop.mml": '[%TEXT "' + mebibyte + '"]1000',
    "warning-loop.mml": "[[r0]1]12500000",
    "deep-loop.mml": "[[[[[r0]1000]1000]1000]1000]1000",
}
for name, text in sources.items():
    open(name, "w").write(text)
# The slowest tempo a file holds and a note 400 beats in (60 bytes).
track = bytes.fromhex("00FF5103FFFFFF" "00903C64" "819600803C00" "00FF2F00")
smf = b"MThd" + (6).to_bytes(4, "big") + bytes.fromhex("000000010030") + b"MTrk" + len(track).to_bytes(4, "big") + track
open("slow.mid", "wb").write(smf)
EOF

run() {
  name=$1
  shift
  rm -f out.*
  set +e
  /usr/bin/time -f "%e %M" -o time.txt timeout -s KILL "$limit" "$cli" "$@" >log.txt 2>&1
  status=$?
  set -e
  line=$(tail -n 1 time.txt)
  seconds=${line% *}
  kilobytes=${line#* }
  [ "$status" = 137 ] && seconds=">$limit (stopped)"
  written=$(stat -c %s out.* 2>/dev/null || echo 0)
  printf '%-18s %-10s %8s s %8s KB  exit %-3s  written %s bytes  %s\n' "$name" "$1" "$seconds" "$kilobytes" "$status" \
    "$written" "$(tail -n 1 log.txt | cut -c1-60)"
}

for source in blank-loop comment-loop text-loop warning-loop deep-loop; do
  run "$source" compile "$source.mml" -o out.mid
done
run slow.mid render slow.mid -o out.wav
