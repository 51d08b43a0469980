#!/usr/bin/env bash
# Sets everything up, builds, and runs the main job on the bundled data.
set -euo pipefail
cd "$(dirname "$0")"
scripts/setup.sh
scripts/build.sh default
mkdir -p out
echo "run.sh: running scroll640 headless for three seconds; picture in out/scroll640.png"
./build/bin/scroll640 --headless --keys 1:plus,1.2:plus,3:esc --screenshot 2.5:out/scroll640.png
