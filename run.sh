#!/usr/bin/env bash
# Sets everything up, builds, and plays the demo module with TUNEPLAY.
#
# From a terminal on a machine with a sound output, the demo plays through the speakers until a
# key is pressed. Otherwise (or with DEMO_HEADLESS=1) it plays headless: the machine's sound is
# recorded into out/demo.wav and a key press is scripted after one pass through the song (about
# 70 s of virtual time, rendered as fast as the host can).
set -euo pipefail
cd "$(dirname "$0")"
scripts/setup.sh
scripts/build.sh default
mkdir -p out
# The demo module comes from the build (build/assets/demo.cmod); TUNEPLAY reads it through its
# DOS directory, the build's assets folder.

# A sound output: a PulseAudio or PipeWire server, or an ALSA playback device.
has_sound_output() {
  { command -v pactl >/dev/null && pactl info >/dev/null 2>&1; } ||
    compgen -G "/dev/snd/pcmC*D*p" >/dev/null
}

if [ -z "${DEMO_HEADLESS:-}" ] && [ -t 0 ] && [ -t 1 ] && has_sound_output; then
  echo "run.sh: playing the demo through the speakers; press a key to stop"
  exec ./build/bin/tuneplay --dir build/assets -- demo.cmod
fi

seconds="${DEMO_SECONDS:-72}"
echo "run.sh: no terminal or no sound output here"
echo "run.sh: playing the demo headless into out/demo.wav (a key after ${seconds} s)"
./build/bin/tuneplay --headless --record-audio out/demo.wav --keys "${seconds}:space" \
  --dir build/assets -- demo.cmod
echo "run.sh: wrote out/demo.wav"
