#!/usr/bin/env bash
# Builds the resampler the mixer uses (libsoxr, from Debian's source package of the version the
# native build links) as a WebAssembly static library, so the page's sound is the same code as the
# native build's. Installs into $1 (default build-web/soxr); does nothing when it is there already.
#
# The native library on x86-64 runs the SSE engine; the wasm one is built with SSE intrinsics over
# WebAssembly SIMD and told to use that engine (SOXR_USE_SIMD32=1 in the page), so both run the
# same single-precision arithmetic in the same order (the FFT picks its SSE code by the i386
# macro, which is set for those files alone). That engine is the only one the page's mixer picks
# (single precision, constant rate), so the others are left out.
set -euo pipefail
cd "$(dirname "$0")/.."
prefix="$(realpath -m "${1:-build-web/soxr}")"
# What the library was built with: a build of other engines (an older checkout's) is replaced.
engines="cr32s"
[ -f "$prefix/lib/libsoxr.a" ] && [ "$(cat "$prefix/lib/libsoxr.engines" 2>/dev/null)" = "$engines" ] && exit 0
export NODE_PATH=/usr/share/nodejs

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
(cd "$work" && apt-get source -qq --download-only libsoxr >/dev/null 2>&1 &&
  dpkg-source -x --no-check libsoxr_*.dsc src >/dev/null)
emcmake cmake -S "$work/src" -B "$work/build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_SHARED_LIBS=OFF -DBUILD_TESTS=OFF \
  -DBUILD_EXAMPLES=OFF -DWITH_OPENMP=OFF -DWITH_LSR_BINDINGS=OFF -DWITH_DEV_TRACE=OFF \
  -DWITH_CR32S=ON -DWITH_CR32=OFF -DWITH_CR64=OFF -DWITH_CR64S=OFF -DWITH_VR32=OFF \
  -DSIMD32_C_FLAGS="-msimd128 -msse -Di386" -DCMAKE_C_FLAGS="-ffp-contract=off" >"$work/configure.log" 2>&1 ||
  { cat "$work/configure.log"; exit 1; }
cmake --build "$work/build" >"$work/build.log" 2>&1 || { cat "$work/build.log"; exit 1; }
cmake --install "$work/build" >/dev/null
echo "$engines" >"$prefix/lib/libsoxr.engines"
