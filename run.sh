#!/usr/bin/env bash
# Sets everything up, builds, and runs the main job on the bundled data.
set -euo pipefail
cd "$(dirname "$0")"
scripts/setup.sh
scripts/build.sh default
mkdir -p out
echo "run.sh: running the test program headless with a scripted key"
./build/bin/testprog --headless --keys 1:0
