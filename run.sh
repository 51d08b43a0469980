#!/usr/bin/env bash
# Sets everything up, builds, and plays a module with TUNEPLAY: the demo module, or the MOD file
# or compressed module named (./run.sh --help).
#
# From a terminal on a machine with a sound output, the module plays through the speakers until
# a key is pressed. Otherwise (or with DEMO_HEADLESS=1) it plays headless: the machine's sound is
# recorded into out/NAME.wav (out/demo.wav for the demo) and a key press is scripted after one
# pass through the song (67 s of virtual time for the demo, rendered as fast as the host can).
# The playing is scripts/play_module.sh's; a file name is taken from the folder run.sh is
# started in.
set -euo pipefail
tree="$(cd "$(dirname "$0")" && pwd)"
case "${1:-}" in
  -h | --help) exec "$tree/scripts/play_module.sh" --help ;;
esac
# A wrong argument is reported before anything is installed or built.
"$tree/scripts/play_module.sh" --check "$@"
"$tree/scripts/setup.sh"
"$tree/scripts/build.sh" default
exec "$tree/scripts/play_module.sh" "$@"
