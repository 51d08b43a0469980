#!/usr/bin/env bash
# Processor time a window run uses per second of real time, the figure users feel on a laptop:
# TUNEPLAY on each card and scroll640, each in a window under Xvfb with SDL's dummy audio
# driver, paced to the wall clock. One line each, NAME WALL_S USER_S SYSTEM_S, of its median run.
# Run on demand (bench/run.sh does), never as a test.
#   bench/realtime_cost.sh [BIN_DIR] [SECONDS]     (default build-release/bin, 20)
#   RUNS=N: runs of each, the median one reported (default 3)
set -euo pipefail
cd "$(dirname "$0")/.."
bin="${1:-build-release/bin}"
seconds="${2:-20}"
runs="${RUNS:-3}"
assets="$(dirname "$bin")/assets"
for need in "$bin/tuneplay" "$bin/scroll640" "$assets/demo.cmod"; do
  [ -e "$need" ] || { echo "realtime_cost.sh: $need is missing (build it first)" >&2; exit 1; }
done
command -v xvfb-run >/dev/null || { echo "realtime_cost.sh: xvfb-run is missing" >&2; exit 1; }
command -v python3 >/dev/null || { echo "realtime_cost.sh: python3 is missing" >&2; exit 1; }
out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT

# The program's wall, user and system seconds to the millisecond (time(1) gives hundredths,
# a tenth of a music run's figure), into the file named first.
timed='
import os, sys, time
start = time.monotonic()
pid = os.fork()
if pid == 0:
    os.execv(sys.argv[2], sys.argv[2:])
_, _, usage = os.wait4(pid, 0)
with open(sys.argv[1], "w") as f:
    print(f"{time.monotonic() - start:.3f} {usage.ru_utime:.4f} {usage.ru_stime:.4f}", file=f)
'

# NAME PROGRAM ARGS...: the program's own processor time, not the X server's; of $runs runs
# the one in the middle by processor time (a run takes what else the machine does with it).
run() {
  local name=$1 program=$2
  shift 2
  : >"$out/runs"
  for ((i = 0; i < runs; i++)); do
    # --max-time ends the run (status 124) after that much virtual time, kept in step with the
    # wall clock.
    SDL_AUDIODRIVER=dummy xvfb-run -a -s "-screen 0 1280x1024x24" \
      python3 -c "$timed" "$out/time" "$program" --realtime --max-time "$seconds" \
      "$@" >/dev/null 2>&1 || true
    tail -n 1 "$out/time" >>"$out/runs"
  done
  echo "$name $(awk '{ print $2 + $3, $0 }' "$out/runs" | sort -n | cut -d' ' -f2- |
    sed -n "$(((runs + 1) / 2))p")"
}

run "tuneplay-wavetable" "$bin/tuneplay" --sound gus=240 --dir "$assets" -- demo.cmod
run "tuneplay-dma" "$bin/tuneplay" --sound sb=220:7 --dir "$assets" -- demo.cmod
run "scroll640" "$bin/scroll640"
