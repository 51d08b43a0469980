#!/usr/bin/env bash
# What a rewind or --start-at costs: the wall time of the replay that takes a fresh run from its
# start to the moment unseen, as the window says it ("started at ... (replayed in X s)"). Each
# program is opened with --start-at SECONDS (default 60) and ended a tenth of a second later:
# scroll640 under Xvfb, TUNEPLAY on each card in the terminal's place (it stays in text mode),
# each plain and while recording (a rewound run makes its recordings again). One line each,
# NAME VIRTUAL_S REPLAY_S. Run on demand, never as a test.
#   bench/replay_cost.sh [BIN_DIR] [SECONDS]     (default build-release/bin, 60)
set -euo pipefail
cd "$(dirname "$0")/.."
bin="${1:-build-release/bin}"
seconds="${2:-60}"
assets="$(dirname "$bin")/assets"
for need in "$bin/tuneplay" "$bin/scroll640" "$assets/demo.cmod"; do
  [ -e "$need" ] || { echo "replay_cost.sh: $need is missing (build it first)" >&2; exit 1; }
done
command -v xvfb-run >/dev/null || { echo "replay_cost.sh: xvfb-run is missing" >&2; exit 1; }
out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT
end=$(awk -v s="$seconds" 'BEGIN { printf "%.1f", s + 0.1 }')

# NAME PROGRAM ARGS...: the replay's wall time as the run said it.
run() {
  local name=$1 program=$2
  shift 2
  SDL_AUDIODRIVER=dummy xvfb-run -a -s "-screen 0 1280x1024x24" "$program" --fast \
    --start-at "$seconds" --max-time "$end" "$@" </dev/null >/dev/null 2>"$out/err" || true
  local took
  took=$(sed -n 's/.*started at .*(replayed in \([0-9.]*\) s).*/\1/p' "$out/err" | head -n 1)
  [ -n "$took" ] || { echo "replay_cost.sh: $name did not say its replay:" >&2; cat "$out/err" >&2; exit 1; }
  echo "$name $seconds $took"
}

keys="1:plus,20:plus,40:minus"
run "scroll640" "$bin/scroll640" --keys "$keys"
run "scroll640-recording-video" "$bin/scroll640" --keys "$keys" --record-video "$out/v.y4m"
run "tuneplay-wavetable" "$bin/tuneplay" --sound gus=240 --dir "$assets" -- demo.cmod
run "tuneplay-dma" "$bin/tuneplay" --sound sb=220:7 --dir "$assets" -- demo.cmod
run "tuneplay-dma-recording-sound" "$bin/tuneplay" --sound sb=220:7 --dir "$assets" \
  --record-audio "$out/a.wav" -- demo.cmod
