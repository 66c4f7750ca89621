#!/bin/sh
# Interrupts `pelorund-cli play` with Ctrl+C (SIGINT) at random moments while it plays a dense song
# with a held sustain pedal to FluidSynth over JACK, and counts the runs where the silence did not
# reach the port or a note still sounded a second after the stop.
#
#   bench/interrupted-play.sh PELORUND-CLI [RUNS]      (needs jackd, fluidsynth, jack_rec,
#                                                       jack_midi_dump, python3, TimGM6mb.sf2)
#
# Per run: jack_midi_dump records what reached a port connected beside FluidSynth's, jack_rec
# records FluidSynth's sound; "missing" means that some channel's all-notes-off (controller 123)
# never arrived, "sounding" that the sound between 1.0 and 1.5 s after the signal was above
# -40 dBFS (RMS 0.01; a note's release fading out stays far below that).
set -eu
[ -n "${DEBUG:-}" ] && set -x
cli=$(realpath "$1")
runs=${2:-60}
work=$(mktemp -d)
server="pelorund-bench-$$"
export JACK_DEFAULT_SERVER="$server" JACK_NO_START_SERVER=1
pids=""
cleanup() {
  exec 3>&-
  for p in $pids; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  [ -n "${DEBUG:-}" ] && echo "kept $work" || rm -rf "$work"
}
trap cleanup EXIT
trap "exit 130" INT TERM

jackd --no-realtime -n "$server" -d dummy -r 44100 -p 512 >"$work/jackd.log" 2>&1 &
pids="$pids $!"
jack_wait -w -t 10 >/dev/null 2>&1
# FluidSynth's shell runs until its input ends: a pipe this script holds open.
mkfifo "$work/fluidsynth.in"
fluidsynth -a jack -m jack -g 1.0 -o audio.jack.id=benchfs -o midi.jack.id=benchfs -o synth.reverb.active=0 \
  -o synth.chorus.active=0 /usr/share/sounds/sf2/TimGM6mb.sf2 <"$work/fluidsynth.in" >"$work/fluidsynth.log" 2>&1 &
pids="$pids $!"
exec 3>"$work/fluidsynth.in"
for _ in $(seq 100); do jack_lsp | grep -qx 'benchfs:midi_00' && break; sleep 0.1; done

# Four channels of organ and strings, the pedal down throughout, sixteenths at 150 beats a minute.
cat >"$work/dense.mml" <<'EOF'
t150
%track 1 @ch1 @19 H64,127 o4 l16 [c e g > c < b g e d]100
%track 2 @ch2 @48 H64,127 o3 l8 [c g > c < g]100
%track 3 @ch3 @19 H64,127 o5 l16 [e g b > d < c a f d]100
%track 4 @ch4 @52 H64,127 o4 l4 [c e g e]100
EOF
"$cli" compile "$work/dense.mml" -o "$work/dense.mid" >/dev/null

missing=0
sounding=0
for run in $(seq "$runs"); do
  jack_midi_dump -a monitor >"$work/dump.txt" 2>/dev/null &
  dump=$!
  jack_rec -f "$work/run.wav" -d 8 benchfs:left benchfs:right >/dev/null 2>&1 &
  rec=$!
  start=$(date +%s.%N)
  sleep 0.3
  "$cli" play "$work/dense.mid" --device benchfs:midi_00 >"$work/play.log" 2>&1 &
  play=$!
  # The monitor listens beside FluidSynth as soon as the player's port exists.
  for _ in $(seq 50); do
    port=$(jack_lsp | grep -m1 '^Pelorund' || true)
    [ -n "$port" ] && jack_connect "$port" monitor:input 2>/dev/null && break
    sleep 0.02
  done
  sleep "$(/usr/bin/python3 -c 'import random; print(round(random.uniform(1.0, 2.5), 3))')"
  stop=$(date +%s.%N)
  kill -INT "$play" || { echo "the player had ended:"; cat "$work/play.log"; }
  wait "$play" || true
  wait "$rec" || true
  kill "$dump" 2>/dev/null || true
  wait "$dump" 2>/dev/null || true
  verdict=$(/usr/bin/python3 - "$work/dump.txt" "$work/run.wav" "$start" "$stop" <<'EOF'
import array, math, re, sys, wave
dump, wav, start, stop = sys.argv[1], sys.argv[2], float(sys.argv[3]), float(sys.argv[4])
channels = set()
notes = 0
for line in open(dump, errors="replace"):
    if "note on" in line:
        notes += 1
    m = re.search(r"\b0x(b[0-9a-f]) 0x7b", line.lower()) or re.search(r"\bb([0-9a-f]) 7b\b", line.lower())
    if m:
        channels.add(m.group(1)[-1])

if notes == 0:
    print("unmonitored"); sys.exit()  # the monitor was not connected in time: nothing to judge
missing = len(channels) < 16
with wave.open(wav) as w:
    rate, width = w.getframerate(), w.getsampwidth()
    at = stop - start + 1.0
    if w.getnframes() < (at + 0.5) * rate:
        print("missing" if missing else "ok", "short", len(channels)); sys.exit()
    w.setpos(int(at * rate))
    frames = w.readframes(int(0.5 * rate))
assert width == 2, "jack_rec writes 16-bit samples"
samples = array.array("h", frames)
rms = math.sqrt(sum((s / 32768.0) ** 2 for s in samples) / max(1, len(samples)))
print(("missing" if missing else "ok"), ("sounding" if rms > 0.01 else "silent"), "%.5f" % rms, len(channels))
EOF
)
  echo "run $run: $verdict" | tee -a "$work/verdicts"
  case $verdict in missing*) missing=$((missing + 1)) ;; esac
  case $verdict in *" sounding "*) sounding=$((sounding + 1)) ;; esac
done
short=$(grep -c " short " "$work/verdicts" || true)
unmonitored=$(grep -c "unmonitored" "$work/verdicts" || true)
echo "runs: $runs  all-notes-off missing: $missing  sounding 1 s after the stop: $sounding  not judged: $short (short recording), $unmonitored (monitor not connected)"
