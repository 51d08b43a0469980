#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, when they are missing.
#   scripts/setup.sh          what building and testing need
#   scripts/setup.sh --bench  also the peer programs the benchmarks compare against
#   scripts/setup.sh --web    also the WebAssembly compiler, the resampler's source package,
#                             Chromium and the browser tests' npm packages
#   scripts/setup.sh --dos    also the 16-bit cross build's compiler libraries and DOSBox, the
#                             independent DOS PC the DOS executables are tried in
#   (any of them may be given)
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config ccache clang clang-16 libclang-rt-16-dev clang-format
  libfmt-dev libcli11-dev libsdl2-dev libpng-dev libsndfile1-dev libsoxr-dev nettle-dev
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  libstorm-dev libdynamite-dev
  tecnoballz-data freedroid-data
  xvfb x11-apps imagemagick xdotool
  doxygen
)

# Independent module players, only for bench/run.sh's comparisons.
bench_packages=(xmp openmpt123 python3 linux-perf)
# The web build (terser shortens the modules' scripts) and its tests in a headless browser. npm
# only when no Node.js brings it.
web_packages=(emscripten terser dpkg-dev chromium python3)
# The DOS build: g++ -m16 with the 32-bit C++ library headers; DOSBox to run the results.
dos_packages=(g++-multilib dosbox xvfb xdotool python3)
web=0
for option in "$@"; do
  case "$option" in
    --bench) packages+=("${bench_packages[@]}") ;;
    --web)
      web=1
      packages+=("${web_packages[@]}")
      command -v npm >/dev/null || packages+=(npm)
      ;;
    --dos) packages+=("${dos_packages[@]}") ;;
    *) echo "setup: unknown option $option (--bench, --web, --dos)" >&2; exit 2 ;;
  esac
done

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if ((${#missing[@]})); then
  echo "setup: installing ${missing[*]}"
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

if ((web)); then
  # The resampler is built for WebAssembly from Debian's source package: apt needs the source
  # index of the same archive the binaries come from, as this machine reaches it.
  src_list=/etc/apt/sources.list.d/toolkit-web-src.sources
  if ! apt-cache showsrc libsoxr 2>/dev/null | grep -q '^Package: libsoxr$'; then
    SUDO=""
    [ "$(id -u)" -eq 0 ] || SUDO="sudo"
    entries="$("$(dirname "$0")/source_entries.sh" libsoxr-dev)"
    if [ -z "$entries" ]; then
      # The binary indexes may not have been fetched yet.
      $SUDO apt-get update -qq
      entries="$("$(dirname "$0")/source_entries.sh" libsoxr-dev)"
    fi
    if [ -z "$entries" ]; then
      echo "setup: no configured package source carries libsoxr-dev; its source package cannot be found" >&2
      exit 1
    fi
    $SUDO tee "$src_list" <<<"$entries" >/dev/null
    $SUDO apt-get update -qq
  fi
  # The browser tests' driver, pinned by the committed lock file.
  root="$(cd "$(dirname "$0")/.." && pwd)"
  if [ ! -d "$root/tests/web/node_modules/puppeteer-core" ]; then
    (cd "$root/tests/web" && npm ci --no-audit --no-fund --loglevel=error)
  fi
fi
