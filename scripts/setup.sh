#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, when they are missing.
#   scripts/setup.sh          what building and testing need
#   scripts/setup.sh --bench  also the peer programs the benchmarks compare against
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config ccache clang clang-16 libclang-rt-16-dev
  libfmt-dev libcli11-dev libsdl2-dev libpng-dev libsndfile1-dev libsoxr-dev
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  libstorm-dev libdynamite-dev
  tecnoballz-data freedroid-data
  xvfb x11-apps imagemagick xdotool
)

# Independent module players, only for bench/run.sh's comparisons.
bench_packages=(xmp openmpt123 python3)
if [ "${1:-}" = "--bench" ]; then packages+=("${bench_packages[@]}"); fi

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
