#!/usr/bin/env bash
# Seconds of music per wall second for TUNEPLAY through the DMA card, headless, recording the
# sound (the whole path: mixer, DSP, DMA, host mixer, WAV writer). Run on demand, not a test.
#   bench/tuneplay_sb.sh [MODULE.cmod] [SECONDS]
set -euo pipefail
cd "$(dirname "$0")/.."
module="${1:-build/assets/demo.cmod}"
seconds="${2:-60}"
out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT
start=$(date +%s.%N)
./build/bin/tuneplay --headless --sound sb=220:7 --record-audio "$out/sb.wav" \
  --keys "${seconds}:space" --dir "$(dirname "$module")" -- "$(basename "$module")" >/dev/null
end=$(date +%s.%N)
awk -v s="$seconds" -v a="$start" -v b="$end" \
  'BEGIN { printf "DMA card: %d s of music in %.2f s: %.1f music seconds per wall second\n", s, b - a, s / (b - a) }'
