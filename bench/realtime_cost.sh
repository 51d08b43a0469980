#!/usr/bin/env bash
# Processor time a window run uses per second of real time, the figure users feel on a laptop:
# TUNEPLAY on each card and scroll640, each in a window under Xvfb with SDL's dummy audio
# driver, paced to the wall clock. One line per run: NAME WALL_S USER_S SYSTEM_S.
# Run on demand (bench/run.sh does), never as a test.
#   bench/realtime_cost.sh [BIN_DIR] [SECONDS]     (default build-release/bin, 20)
set -euo pipefail
cd "$(dirname "$0")/.."
bin="${1:-build-release/bin}"
seconds="${2:-20}"
assets="$(dirname "$bin")/assets"
for need in "$bin/tuneplay" "$bin/scroll640" "$assets/demo.cmod"; do
  [ -e "$need" ] || { echo "realtime_cost.sh: $need is missing (build it first)" >&2; exit 1; }
done
command -v xvfb-run >/dev/null || { echo "realtime_cost.sh: xvfb-run is missing" >&2; exit 1; }
out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT

# NAME PROGRAM ARGS...: the program's own processor time, not the X server's.
run() {
  local name=$1 program=$2
  shift 2
  # --max-time ends the run (status 124) after that much virtual time, kept in step with the
  # wall clock.
  SDL_AUDIODRIVER=dummy xvfb-run -a -s "-screen 0 1280x1024x24" \
    /usr/bin/time -f "%e %U %S" -o "$out/time" "$program" --realtime --max-time "$seconds" "$@" \
    >/dev/null 2>&1 || true
  echo "$name $(tail -n 1 "$out/time")"
}

run "tuneplay-wavetable" "$bin/tuneplay" --sound gus=240 --dir "$assets" -- demo.cmod
run "tuneplay-dma" "$bin/tuneplay" --sound sb=220:7 --dir "$assets" -- demo.cmod
run "scroll640" "$bin/scroll640"
