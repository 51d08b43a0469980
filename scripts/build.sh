#!/usr/bin/env bash
# Configures and builds one preset (default when none is named).
set -euo pipefail
cd "$(dirname "$0")/.."
preset="${1:-default}"
# Rebuilds in other checkouts (worktrees, fresh clones) reuse what was compiled before.
if command -v ccache >/dev/null && [ -z "${CMAKE_CXX_COMPILER_LAUNCHER:-}" ]; then
  export CMAKE_C_COMPILER_LAUNCHER=ccache CMAKE_CXX_COMPILER_LAUNCHER=ccache
  export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=true
fi
if [ "$preset" = web ]; then
  # Emscripten's optimizer finds Debian's node-acorn only through NODE_PATH.
  export NODE_PATH=/usr/share/nodejs
  # The page's files that the programs read are made by the native tools, its list of programs
  # by the native programs.
  cmake --preset default >/dev/null
  cmake --build --preset default --target demo_module blitto_dat page_entries
fi
if [ "$preset" = dos ]; then
  # The DOS programs' data files are made by the native tools too.
  cmake --preset default >/dev/null
  cmake --build --preset default --target demo_module blitto_dat
fi
# TOOLKIT_WERROR=ON makes compiler warnings errors (the CI's builds); every other build has it off.
cmake --preset "$preset" -DTOOLKIT_WERROR="${TOOLKIT_WERROR:-OFF}" >/dev/null
cmake --build --preset "$preset"
