#!/usr/bin/env bash
# Music rendered headless into WAV files: TUNEPLAY through each emulated card, recording,
# against two independent module players rendering the same modules at the same rate. For each
# run: wall time, processor time (the task clock of every thread of the process) and peak
# memory, unpinned and pinned to one processor (taskset), ours and the peer's runs alternating.
# Prints one Markdown table on standard output, progress on standard error.
#   bench/music_peers.sh [MODULE.mod ...]
# Without modules: the demo module, a 4-channel and a 6-channel module of Debian's game data.
# Each figure is the best of RUNS runs (default 5); PIN_CPU (default 2) is the pinned processor.
set -euo pipefail
cd "$(dirname "$0")/.."
rate="${RATE:-48000}"
runs="${RUNS:-5}"
bin="${BIN:-build/bin}"
pin="${PIN_CPU:-2}"
for tool in xmp openmpt123 perf taskset /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "music_peers: $tool is missing (scripts/setup.sh --bench installs it)" >&2; exit 2; }
done
[ -x "$bin/tuneplay" ] && [ -x "$bin/modpack" ] || { echo "music_peers: build first (scripts/build.sh)" >&2; exit 2; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

modules=("$@")
if ((${#modules[@]} == 0)); then
  "$bin/modpack" -k --unpack "$(dirname "$bin")/assets/demo.cmod" "$work/demo.mod" >/dev/null
  modules=("$work/demo.mod" /usr/share/games/tecnoballz/musics/tecnoballz.mod
           /usr/share/games/freedroid/sound/starpaws.mod)
fi

# One run of "$@": prints "wall-seconds processor-seconds peak-kB".
measure() {
  local start end cpu kb
  start=$(date +%s.%N)
  perf stat -x, -e task-clock -o "$work/stat" -- /usr/bin/time -f "%M" -o "$work/time" \
    "$@" >/dev/null 2>&1 || { echo "music_peers: failed: $*" >&2; return 1; }
  end=$(date +%s.%N)
  cpu=$(awk -F, '/task-clock/ { printf "%.4f", $1 / 1000 }' "$work/stat")
  read -r kb <"$work/time"
  awk -v a="$start" -v b="$end" -v c="$cpu" -v k="$kb" 'BEGIN { printf "%.4f %s %s\n", b - a, c, k }'
}

# Sets ours_* and peer_* to the best wall and processor seconds and the highest peak memory of
# $runs runs each, alternating; $1 is the prefix (taskset or nothing), then ours, "::", peer.
pair() {
  local prefix=$1 sep i w c k
  shift
  local -a ours=() peer=()
  while [ "$1" != "::" ]; do ours+=("$1"); shift; done
  shift
  peer=("$@")
  ours_w="" ours_c="" ours_k=0 peer_w="" peer_c="" peer_k=0
  for ((i = 0; i < runs; i++)); do
    read -r w c k < <(measure $prefix "${ours[@]}")
    ours_w=$(min "$ours_w" "$w"); ours_c=$(min "$ours_c" "$c"); ((k > ours_k)) && ours_k=$k
    read -r w c k < <(measure $prefix "${peer[@]}")
    peer_w=$(min "$peer_w" "$w"); peer_c=$(min "$peer_c" "$c"); ((k > peer_k)) && peer_k=$k
  done
  return 0
}
min() { if [ -z "$1" ] || awk -v a="$2" -v b="$1" 'BEGIN { exit !(a < b) }'; then echo "$2"; else echo "$1"; fi; }

# Seconds of sound in a 16-bit PCM WAV file with the given channel count.
wav_seconds() {
  local size
  size=$(stat -c %s "$1")
  awk -v s="$size" -v r="$rate" -v c="$2" 'BEGIN { printf "%.2f", (s - 44) / (2 * c * r) }'
}

# One table row: player, setting, processors, wall s, processor s, peak kB[, peer wall s,
# peer processor s].
row() {
  awk -v m="$name" -v c="$channels" -v p="$1" -v set="$2" -v cores="$3" -v s="$seconds" \
    -v w="$4" -v cpu="$5" -v kb="$6" -v pw="${7:-}" -v pc="${8:-}" 'BEGIN {
      wr = ""; cr = "";
      if (pw != "") { wr = sprintf("%.2f", w / pw); cr = sprintf("%.2f", cpu / pc) }
      printf "| %s | %s | %s | %s | %s | %.1f | %.3f | %.3f | %.1f | %s | %s |\n",
        m, c, p, set, cores, s, w, cpu, kb / 1024, wr, cr }'
}

echo "| module | channels | player | setting | processors | music s | wall s | processor s | peak MB | wall, ours / peer | processor, ours / peer |"
echo "|---|---|---|---|---|---|---|---|---|---|---|"
for mod in "${modules[@]}"; do
  name=$(basename "$mod" .mod)
  channels=$("$bin/modpack" --info "$mod" | awk '/channels:/ { print $2 }')
  [ "$mod" -ef "$work/$name.mod" ] || cp "$mod" "$work/$name.mod"
  "$bin/modpack" -k --quick "$work/$name.mod" "$work/$name.cmod" >/dev/null
  echo "music_peers: $name" >&2

  # The peers play the song once; their length sets how long ours plays.
  xmp -q -i linear -f "$rate" -o "$work/xl.wav" "$work/$name.mod" >/dev/null 2>&1
  seconds=$(wav_seconds "$work/xl.wav" 2)
  xl=(xmp -q -i linear -f "$rate" -o "$work/xl.wav" "$work/$name.mod")
  xn=(xmp -q -i nearest -m -f "$rate" -o "$work/xn.wav" "$work/$name.mod")
  gus=("$bin/tuneplay" --headless --sound gus=240 --audio-rate "$rate"
       --record-audio "$work/gus.wav" --keys "$seconds:space" --dir "$work" -- "$name.cmod")
  sb=("$bin/tuneplay" --headless --sound sb=220:7 --audio-rate "$rate"
      --record-audio "$work/sb.wav" --keys "$seconds:space" --dir "$work" -- "$name.cmod")
  for where in "all:" "one:taskset -c $pin"; do
    cores=${where%%:*}
    prefix=${where#*:}
    pair "$prefix" "${gus[@]}" :: "${xl[@]}"
    row "TUNEPLAY, wavetable card" "record at $rate Hz" "$cores" "$ours_w" "$ours_c" "$ours_k" "$peer_w" "$peer_c"
    row xmp "-i linear" "$cores" "$peer_w" "$peer_c" "$peer_k"
    pair "$prefix" "${sb[@]}" :: "${xn[@]}"
    row "TUNEPLAY, DMA card" "record at $rate Hz" "$cores" "$ours_w" "$ours_c" "$ours_k" "$peer_w" "$peer_c"
    row xmp "-i nearest -m" "$cores" "$peer_w" "$peer_c" "$peer_k"
  done
  read -r w c k < <(measure openmpt123 --quiet --batch --force --no-float --samplerate "$rate" \
    -o "$work/om.wav" "$work/$name.mod")
  row openmpt123 "default, one run" all "$w" "$c" "$k"
done
echo
echo "Ratios: the wavetable path against xmp -i linear, the DMA-card path against xmp -i nearest -m,"
echo "as our time over the peer's (below 1 is less than the peer). Processor time is the task clock"
echo "of all the process's threads; \"one\" is pinned to processor $pin with taskset. All at $rate Hz"
echo "into 16-bit WAV files, ours and the peer's runs alternating; best of $runs runs, the peak"
echo "memory the highest."
