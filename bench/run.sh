#!/usr/bin/env bash
# Runs every benchmark and peer comparison on an optimised build and writes bench/REPORT.md:
# one table of ratios against the goals, then the details, with the machine it ran on.
#   bench/run.sh            (installs what it needs, builds the release and dos presets, ~13 minutes)
#   bench/run.sh music      (the music rows alone: module players, TUNEPLAY's profile, the
#                            converter's sweep; the other figures are kept from the last run)
# Figures depend on the machine and on what else it is doing: run it on a quiet one.
set -euo pipefail
cd "$(dirname "$0")/.."
part="${1:-all}"
case "$part" in all | music) ;; *) echo "bench/run.sh: unknown part '$part' (all or music)" >&2; exit 2 ;; esac
scripts/setup.sh --bench --dos
cmake --preset release >/dev/null
cmake --build --preset release --target bench_graphics vga_bench event_queue_bench bench_shapes bench_sound bench_dcl \
  scroll640 blockscroll tuneplay modpack resampler_sweep demo_module
bin=build-release/bin
# The raw figures stay beside the build: python3 bench/report.py build-release/bench-out
# makes the report again from them.
out=build-release/bench-out
[ "$part" = all ] && rm -rf "$out"
mkdir -p "$out"

step() { echo "bench: $*" >&2; }
if [ "$part" = all ]; then
  step "display core"
  "$bin/bench_graphics" --benchmark_out="$out/graphics.json" --benchmark_out_format=json >&2
  step "VGA"
  "$bin/vga_bench" --benchmark_out="$out/vga.json" --benchmark_out_format=json >&2
  step "event queue"
  "$bin/event_queue_bench" --benchmark_out="$out/event_queue.json" --benchmark_out_format=json >&2
  step "shapes"
  "$bin/bench_shapes" --benchmark_out="$out/shapes.json" --benchmark_out_format=json >&2
  step "sound devices"
  "$bin/bench_sound" --benchmark_out="$out/sound.json" --benchmark_out_format=json >&2
  step "DCL codec against libstorm"
  "$bin/bench_dcl" --benchmark_color=false --benchmark_out="$out/dcl.json" --benchmark_out_format=json \
    >"$out/dcl.txt"
  cat "$out/dcl.txt" >&2
  step "headless programs"
  for run in "scroll640:--max-time 60" "blockscroll:--max-time 60"; do
    prog=${run%%:*}
    args=${run#*:}
    # Processor time and wall time of the whole program, 60 virtual seconds each.
    /usr/bin/time -f "$prog %e %U %S" -a -o "$out/programs.txt" "$bin/$prog" --headless $args \
      >/dev/null 2>&1 || true
  done
  step "window runs: processor time per real second"
  bench/realtime_cost.sh "$bin" 20 >"$out/realtime.txt"
  step "the page: processor time, first frame, size"
  # The page is the web preset's build; without it, or without Chromium, its rows stay empty.
  if [ -f build-web/page/modex.wasm ] && [ -x /usr/bin/chromium ] && [ -d tests/web/node_modules ]; then
    node bench/web_cost.mjs build-web/page 20 >"$out/web_cost.json"
  else
    step "no page (scripts/setup.sh --web; scripts/build.sh web): its figures are left out"
  fi
fi
step "module players"
BIN="$bin" bench/music_peers.sh >"$out/music.md"
step "where TUNEPLAY's time goes"
bench/tuneplay_profile.sh "$bin" 60 >"$out/tuneplay_profile.md"
step "the mixer's converter: sine sweep"
"$bin/resampler_sweep" >"$out/resampler.md"

if [ "$part" = all ]; then
  step "the DOS executables in DOSBox"
  scripts/build.sh dos >&2
  bench/dos_speed.sh "$out/dos_speed.txt" >"$out/dos_speed.md"
fi

python3 bench/report.py "$out" >bench/REPORT.md.tmp
mv bench/REPORT.md.tmp bench/REPORT.md
step "wrote bench/REPORT.md"
