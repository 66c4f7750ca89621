#!/usr/bin/env bash
# Pelorund — writing music as text.
# SPDX-License-Identifier: GPL-3.0-or-later
#
# Side by side, whole processes, with hyperfine: pelorund-cli against the programs people reach for
# to do the same work (Debian's abcmidi for text to MIDI and back, the fluidsynth command line for
# rendering). Installs hyperfine and abcmidi when they are missing. Prints a table of medians, and
# the peers' ratios again from runs taken in turn (bench/in-turn.py).
#
# Usage: bench/compare.sh [BUILD_DIR]     (default build/, built with ./run.sh or ./test.sh)
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

readonly build=${1:-build}
readonly cli=${build}/bin/pelorund-cli
readonly soundfont=/usr/share/sounds/sf2/TimGM6mb.sf2
readonly corpus=../shared/corpus/midi

if [[ ! -x ${cli} ]]; then
  echo "compare: ${cli} is not built; run ./run.sh first" >&2
  exit 1
fi

missing=()
for tool in hyperfine abc2midi fluidsynth; do
  command -v "${tool}" >/dev/null 2>&1 || missing+=("${tool}")
done
if ((${#missing[@]} > 0)); then
  echo "compare: installing hyperfine, abcmidi and fluidsynth (missing: ${missing[*]})"
  sudo=()
  ((EUID == 0)) || sudo=(sudo)
  "${sudo[@]}" apt-get update -qq
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \
    hyperfine abcmidi fluidsynth timgm6mb-soundfont >/dev/null
fi

work=$(mktemp -d)
trap 'rm -rf "${work}"' EXIT

# --- inputs: the same tune for both sides ---

# 40,000 eighth notes: a rising scale repeated, at 120 beats per minute.
{
  printf 't120 l8 o4\r\n'
  for ((i = 0; i < 5000; ++i)); do printf 'cdefgab>c<\r\n'; done
} >"${work}/tune.mml"
{
  printf 'X:1\nT:bench\nM:4/4\nL:1/8\nQ:1/4=120\nK:C\n'
  for ((i = 0; i < 5000; ++i)); do printf 'CDEFGABc|\n'; done
} >"${work}/tune.abc"

# The largest file of the corpus, and a generated file of 200,000 notes (eight voices of a
# rising and falling line, sixteenth notes, format 0).
largest=$(ls -S "${corpus}"/*.mid 2>/dev/null | head -n 1 || true)
/usr/bin/python3 - "${work}/generated.mid" <<'PY'
import sys
import mido
track = mido.MidiTrack()
notes, step = 200_000, 120
for i in range(notes // 8):
    for voice in range(8):
        key = 36 + voice * 6 + (i % 24 if (i // 24) % 2 == 0 else 23 - i % 24)
        track.append(mido.Message('note_on', channel=voice, note=key, velocity=90, time=0))
    for voice in range(8):
        key = 36 + voice * 6 + (i % 24 if (i // 24) % 2 == 0 else 23 - i % 24)
        track.append(mido.Message('note_off', channel=voice, note=key, velocity=0, time=step if voice == 0 else 0))
mido.MidiFile(type=0, ticks_per_beat=480, tracks=[track]).save(sys.argv[1])
PY

# A 62-second example, compiled once: both sides render the same MIDI file.
"${cli}" compile examples/blues-shuffle.mml -o "${work}/song.mid" >/dev/null

# --- runs ---

rows=()
# Runs one pair (or our command alone when the peer is "") and records
# "label | ours | peer | ratio" from hyperfine's JSON (medians).
compare() {
  local label=$1 ours=$2 peer=$3 runs=$4
  local json=${work}/result.json
  local commands=("${ours}")
  [[ -z ${peer} ]] || commands+=("${peer}")
  hyperfine -N --warmup 3 --runs "${runs}" --export-json "${json}" "${commands[@]}" >/dev/null 2>&1
  rows+=("$(/usr/bin/python3 - "${json}" "${label}" <<'PY'
import json, sys
results = json.load(open(sys.argv[1]))["results"]
def ms(t):
    return f"{t:.1f} ms" if t < 1000 else f"{t / 1000:.2f} s"
ours = results[0]["median"] * 1000
if len(results) == 1:
    print(f"| {sys.argv[2]} | {ms(ours)} | | |")
else:
    peer = results[1]["median"] * 1000
    print(f"| {sys.argv[2]} | {ms(ours)} | {ms(peer)} | {peer / ours:.2f} |")
PY
)")
}

compare "start (\`--version\` / \`abc2midi -ver\`)" "${cli} --version" "abc2midi -ver" 200
compare "compile examples/demo.mml" "${cli} compile examples/demo.mml -o ${work}/demo.mid" "" 200
compare "compile 40,000 eighth notes (the same tune as ABC)" \
  "${cli} compile ${work}/tune.mml -o ${work}/tune.mid" "abc2midi ${work}/tune.abc -o ${work}/tune-abc.mid" 30
if [[ -n ${largest} ]]; then
  compare "import $(basename "${largest}") / midi2abc" \
    "${cli} import ${largest} -o ${work}/largest.mml" "midi2abc -f ${largest} -o ${work}/largest.abc" 30
fi
compare "import a generated 200,000-note file / midi2abc" \
  "${cli} import ${work}/generated.mid -o ${work}/generated.mml" \
  "midi2abc -f ${work}/generated.mid -o ${work}/generated.abc" 10
compare "render a 62 s example / fluidsynth -F" \
  "${cli} render ${work}/song.mid -o ${work}/ours.wav" \
  "fluidsynth -q -n -i -r 44100 -F ${work}/peer.wav ${soundfont} ${work}/song.mid" 5

echo
echo "| work | pelorund-cli | peer | ratio (peer time / ours) |"
echo "|---|---|---|---|"
printf '%s\n' "${rows[@]}"

# The same pairs again, in turn: hyperfine times each side in a block of its own, and the
# machine's drift between the blocks enters the ratios above.
echo
echo "In turn (both sides in each round, in a random order; medians):"
echo
echo "| work | pelorund-cli | peer | ratio (peer time / ours) |"
echo "|---|---|---|---|"
in_turn=bench/in-turn.py
/usr/bin/python3 "${in_turn}" 300 "compile 40,000 eighth notes" \
  "${cli} compile ${work}/tune.mml -o ${work}/tune.mid" "abc2midi ${work}/tune.abc -o ${work}/tune-abc.mid"
if [[ -n ${largest} ]]; then
  /usr/bin/python3 "${in_turn}" 300 "import $(basename "${largest}")" \
    "${cli} import ${largest} -o ${work}/largest.mml" "midi2abc -f ${largest} -o ${work}/largest.abc"
fi
/usr/bin/python3 "${in_turn}" 50 "import a generated 200,000-note file" \
  "${cli} import ${work}/generated.mid -o ${work}/generated.mml" \
  "midi2abc -f ${work}/generated.mid -o ${work}/generated.abc"
