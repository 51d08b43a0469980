#!/usr/bin/env bash
# Sets everything up and runs the whole suite: the default build, then the sanitizer build.
set -euo pipefail
cd "$(dirname "$0")"
scripts/setup.sh
for preset in default asan; do
  echo "== $preset =="
  scripts/build.sh "$preset"
  ctest --preset "$preset" -j "$(nproc)"
done
