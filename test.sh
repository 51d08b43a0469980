#!/usr/bin/env bash
# Sets everything up and runs the whole suite: the default build, then the sanitizer build, then
# a brief run of every fuzz target on its seeds.
set -euo pipefail
cd "$(dirname "$0")"
scripts/setup.sh
# Everything the tests need is installed now: a test that would skip for a missing prerequisite
# fails instead.
export TOOLKIT_REQUIRE_ALL_TESTS=1
for preset in default asan; do
  echo "== $preset =="
  scripts/build.sh "$preset"
  ctest --preset "$preset" -j "$(nproc)"
done
echo "== fuzz (brief) =="
fuzz/run.sh 12
