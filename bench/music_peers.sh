#!/usr/bin/env bash
# Seconds of music rendered per wall second: TUNEPLAY through each emulated card, headless,
# recording, against two independent module players rendering the same modules to WAV files
# at the same rate. Prints one Markdown table on standard output, progress on standard error.
#   bench/music_peers.sh [MODULE.mod ...]
# Without modules: the demo module, a 4-channel and a 6-channel module of Debian's game data.
# Each figure is the best of RUNS runs (default 3), to keep a shared machine's noise out.
set -euo pipefail
cd "$(dirname "$0")/.."
rate="${RATE:-48000}"
runs="${RUNS:-3}"
bin="${BIN:-build/bin}"
for tool in xmp openmpt123; do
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

# Best wall time in seconds of running "$@" $runs times.
best_time() {
  local best="" start end t
  for ((i = 0; i < runs; i++)); do
    start=$(date +%s.%N)
    "$@" >/dev/null 2>&1 || { echo "music_peers: failed: $*" >&2; return 1; }
    end=$(date +%s.%N)
    t=$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.4f", b - a }')
    if [ -z "$best" ] || awk -v t="$t" -v b="$best" 'BEGIN { exit !(t < b) }'; then best=$t; fi
  done
  echo "$best"
}

# Seconds of sound in a 16-bit PCM WAV file with the given channel count.
wav_seconds() {
  local size
  size=$(stat -c %s "$1")
  awk -v s="$size" -v r="$rate" -v c="$2" 'BEGIN { printf "%.2f", (s - 44) / (2 * c * r) }'
}

# One table row: player, setting, music seconds, wall seconds[, peer wall, peer music seconds].
row() {
  awk -v m="$name" -v c="$channels" -v p="$1" -v set="$2" -v s="$3" -v w="$4" \
    -v pw="${5:-}" -v ps="${6:-}" 'BEGIN {
      speed = s / w; ratio = "";
      if (pw != "") ratio = sprintf("%.2f", speed / (ps / pw));
      printf "| %s | %s | %s | %s | %.1f | %.3f | %.0f | %s |\n", m, c, p, set, s, w, speed, ratio }'
}

echo "| module | channels | player | setting | music s | wall s | music s per wall s | ours / peer |"
echo "|---|---|---|---|---|---|---|---|"
for mod in "${modules[@]}"; do
  name=$(basename "$mod" .mod)
  channels=$("$bin/modpack" --info "$mod" | awk '/channels:/ { print $2 }')
  [ "$mod" -ef "$work/$name.mod" ] || cp "$mod" "$work/$name.mod"
  "$bin/modpack" -k --quick "$work/$name.mod" "$work/$name.cmod" >/dev/null
  echo "music_peers: $name" >&2

  # The peers play the song once; their length sets how long ours plays.
  xl=$(best_time xmp -q -i linear -f "$rate" -o "$work/xl.wav" "$work/$name.mod")
  seconds=$(wav_seconds "$work/xl.wav" 2)
  xn=$(best_time xmp -q -i nearest -m -f "$rate" -o "$work/xn.wav" "$work/$name.mod")
  om=$(best_time openmpt123 --quiet --batch --force --no-float --samplerate "$rate" \
    -o "$work/om.wav" "$work/$name.mod")
  oms=$(wav_seconds "$work/om.wav" 2)
  gus=$(best_time "$bin/tuneplay" --headless --sound gus=240 --audio-rate "$rate" \
    --record-audio "$work/gus.wav" --keys "$seconds:space" --dir "$work" -- "$name.cmod")
  sb=$(best_time "$bin/tuneplay" --headless --sound sb=220:7 --audio-rate "$rate" \
    --record-audio "$work/sb.wav" --keys "$seconds:space" --dir "$work" -- "$name.cmod")

  row "TUNEPLAY, wavetable card" "record at $rate Hz" "$seconds" "$gus" "$xl" "$seconds"
  row "TUNEPLAY, DMA card" "record at $rate Hz" "$seconds" "$sb" "$xn" "$seconds"
  row xmp "-i linear" "$seconds" "$xl"
  row xmp "-i nearest -m" "$seconds" "$xn"
  row openmpt123 "default" "$oms" "$om"
done
echo
echo "Ratios: the wavetable path against xmp -i linear, the DMA-card path against xmp -i nearest -m;"
echo "above 1 is faster than the peer. All at $rate Hz into 16-bit WAV files; best of $runs runs."
