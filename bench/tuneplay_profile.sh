#!/usr/bin/env bash
# Where TUNEPLAY's time goes when it renders music headless: the processor time of starting the
# program alone, of a run of one second (the fixed cost) and of a long run, then a sampled
# profile of each card's run on the demo split by where the samples fall (the program itself,
# the converter library, the C library, the kernel, the loader) with the hottest functions.
# Headless, the whole run is on the machine's thread. Prints Markdown on standard output. Needs perf (linux-perf).
#   bench/tuneplay_profile.sh [BIN_DIR] [SECONDS]     (default build-release/bin, 60)
set -euo pipefail
cd "$(dirname "$0")/.."
bin="${1:-build-release/bin}"
seconds="${2:-60}"
assets="$(dirname "$bin")/assets"
[ -d "$assets" ] || assets=build/assets
for need in "$bin/tuneplay" "$assets/demo.cmod"; do
  [ -e "$need" ] || { echo "tuneplay_profile.sh: $need is missing (build it first)" >&2; exit 1; }
done
command -v perf >/dev/null || { echo "tuneplay_profile.sh: perf is missing (scripts/setup.sh --bench installs it)" >&2; exit 1; }
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# Processor milliseconds of "$@", the mean of 5 runs, from perf stat's task clock.
task_ms() {
  perf stat -r 5 -x, -e task-clock -o "$work/stat" "$@" >/dev/null 2>&1 || true
  awk -F, '/task-clock/ { printf "%.1f", $1 }' "$work/stat"
}

start=$(task_ms "$bin/tuneplay" --help)
echo "Starting the program and ending it (\`tuneplay --help\`): $start ms of processor time."
echo
echo "| card | processor ms for 1 s of music | for $seconds s | music s per processor s after the first | program | converter (libsoxr) | C and C++ libraries | kernel | loader | hottest functions |"
echo "|---|---|---|---|---|---|---|---|---|---|"
for card in "wavetable:gus=240" "DMA:sb=220:7"; do
  name=${card%%:*}
  sound=${card#*:}
  # Sets `run` to the command rendering $1 seconds.
  play() {
    run=("$bin/tuneplay" --headless --sound "$sound" --audio-rate 48000
         --record-audio "$work/out.wav" --max-time "$1" --dir "$assets" -- demo.cmod)
  }
  # The run of one second is mostly the fixed cost: loading, the machine, the module.
  play 1
  first=$(task_ms "${run[@]}")
  play "$seconds"
  total=$(task_ms "${run[@]}")
  marginal=$(awk -v a="$first" -v b="$total" -v s="$seconds" 'BEGIN { printf "%.0f", (s - 1) * 1000 / (b - a) }')
  perf record -q -F 4000 -o "$work/perf.data" "${run[@]}" >/dev/null 2>&1 || true
  perf report -i "$work/perf.data" --no-children --sort dso --stdio -q 2>/dev/null >"$work/dso"
  perf report -i "$work/perf.data" --no-children --sort sym --stdio -q 2>/dev/null >"$work/sym"
  # Shares by where the samples fell.
  shares=$(awk '
    { share = $1 + 0; dso = $2 }
    dso == "tuneplay" { p += share; next }
    dso ~ /^libsoxr/ { r += share; next }
    dso ~ /^(libc|libm|libstdc|libgcc)/ { c += share; next }
    dso ~ /kernel/ { k += share; next }
    dso ~ /^ld-linux/ { l += share; next }
    END { printf "%.0f %% | %.0f %% | %.0f %% | %.0f %% | %.0f %%", p, r, c, k, l }' "$work/dso")
  hottest=$(awk '$3 != "" && $3 !~ /^0x/ {
      name = $3; for (i = 4; i <= NF; i++) name = name " " $i
      printf "%s%s %s", n++ ? ", " : "", name, $1 } n == 5 { exit }' "$work/sym")
  echo "| $name | $first | $total | $marginal | $shares | $hottest |"
done
