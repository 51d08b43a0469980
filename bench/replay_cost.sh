#!/usr/bin/env bash
# What a rewind or --start-at costs: the wall time of the replay that takes a fresh run from its
# start to the moment unseen, as the run says it ("started at ... (replayed in X s)"). Each
# program is opened with --start-at SECONDS (default 60) and ended a tenth of a second later:
# scroll640 under Xvfb, TUNEPLAY on each card in the terminal's place (it stays in text mode),
# each plain and while recording (such a run records from its start). Then scroll640's rewind:
# opened at SECONDS + 5, Alt+F11 through xdotool replays it to SECONDS ("rewound to ... (replayed
# in X s)"), plain and while recording video (a rewind cuts the video at the moment and goes on
# from there). One line each, NAME VIRTUAL_S REPLAY_S. Run on demand, never as a test.
#   bench/replay_cost.sh [BIN_DIR] [SECONDS]     (default build-release/bin, 60)
set -euo pipefail
cd "$(dirname "$0")/.."
bin="${1:-build-release/bin}"
seconds="${2:-60}"
assets="$(dirname "$bin")/assets"
for need in "$bin/tuneplay" "$bin/scroll640" "$assets/demo.cmod"; do
  [ -e "$need" ] || { echo "replay_cost.sh: $need is missing (build it first)" >&2; exit 1; }
done
for tool in xvfb-run xdotool; do
  command -v "$tool" >/dev/null || { echo "replay_cost.sh: $tool is missing" >&2; exit 1; }
done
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

# NAME TITLE PROGRAM ARGS...: Alt+F11 from SECONDS + 5 in the window whose title starts with
# TITLE, the replay's wall time as the run said it.
rewind() {
  local name=$1 title=$2 program=$3
  shift 3
  local at stop
  at=$(awk -v s="$seconds" 'BEGIN { printf "%.1f", s + 5 }')
  stop=$(awk -v s="$seconds" 'BEGIN { printf "%.1f", s + 5.1 }')
  SDL_AUDIODRIVER=dummy xvfb-run -a -s "-screen 0 1280x1024x24" bash -c '
    err=$1 title=$2; shift 2
    "$@" </dev/null >/dev/null 2>"$err" &
    for _ in $(seq 300); do grep -q "started at" "$err" && break; sleep 0.1; done
    timeout 30 xdotool search --sync --onlyvisible --name "^$title" windowfocus --sync key alt+F11 2>/dev/null
    for _ in $(seq 600); do grep -q "rewound to" "$err" && break; sleep 0.1; done
    timeout 30 xdotool search --onlyvisible --name "^$title" windowfocus --sync key ctrl+F9 2>/dev/null
    wait' rewind "$out/err" "$title" "$program" --fast --paused --start-at "$at" \
    --max-time "$stop" "$@" || true
  local took
  took=$(sed -n 's/.*rewound to .*(replayed in \([0-9.]*\) s).*/\1/p' "$out/err" | head -n 1)
  [ -n "$took" ] || { echo "replay_cost.sh: $name did not rewind:" >&2; cat "$out/err" >&2; exit 1; }
  echo "$name $seconds $took"
}

rewind "scroll640-rewound" SCROLL640 "$bin/scroll640" --keys "$keys"
rewind "scroll640-rewound-recording-video" SCROLL640 "$bin/scroll640" --keys "$keys" \
  --record-video "$out/v.y4m"
