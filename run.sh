#!/usr/bin/env bash
# Sets everything up, builds, and plays the demo module with TUNEPLAY.
#
# The demo plays headless: the machine's sound is recorded into out/demo.wav and a key press is
# scripted after one pass through the song (about 70 s of virtual time, rendered as fast as the
# host can). To listen live, run build/bin/tuneplay --dir build/assets demo.cmod in a terminal.
set -euo pipefail
cd "$(dirname "$0")"
scripts/setup.sh
scripts/build.sh default
mkdir -p out
# The demo module comes from the build (build/assets/demo.cmod); TUNEPLAY reads it through its
# DOS directory, the build's assets folder.
seconds="${DEMO_SECONDS:-72}"
echo "run.sh: playing the demo headless into out/demo.wav (a key after ${seconds} s)"
./build/bin/tuneplay --headless --record-audio out/demo.wav --keys "${seconds}:space" \
  --dir build/assets -- demo.cmod
echo "run.sh: wrote out/demo.wav"
