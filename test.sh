#!/usr/bin/env bash
# Sets everything up and runs the whole suite: the default build with the page's WebAssembly build
# (its tests run in headless Chromium among the default ones), then the sanitizer build, then a
# brief run of every fuzz target on its seeds. The DOS executables are built too (dos preset),
# so that the default tests run them in DOSBox. TOOLKIT_WEB_TESTS=0 leaves the page out,
# TOOLKIT_DOS_TESTS=0 the DOS build.
set -euo pipefail
cd "$(dirname "$0")"
web=1
[ "${TOOLKIT_WEB_TESTS:-1}" = 0 ] && web=0
dos=1
[ "${TOOLKIT_DOS_TESTS:-1}" = 0 ] && dos=0
setup=()
((web)) && setup+=(--web)
((dos)) && setup+=(--dos)
scripts/setup.sh "${setup[@]}"
# Everything the tests need is installed now: a test that would skip for a missing prerequisite
# fails instead.
export TOOLKIT_REQUIRE_ALL_TESTS=1
for preset in default asan; do
  echo "== $preset =="
  scripts/build.sh "$preset"
  if [ "$preset" = default ] && ((web)); then
    echo "== web =="
    scripts/build.sh web
  fi
  if [ "$preset" = default ] && ((dos)); then
    echo "== dos =="
    scripts/build.sh dos
  fi
  ctest --preset "$preset" -j "$(nproc)"
done
echo "== fuzz (brief) =="
fuzz/run.sh 12
