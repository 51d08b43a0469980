// The module's main(): the first argument names the program, the rest are that program's.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "entry_points.h"

int main(int argc, char** argv) {
  // The resampler's SSE engine, which the native build runs, over WebAssembly SIMD: the same
  // arithmetic, so the same samples (scripts/build_soxr_web.sh).
  ::setenv("SOXR_USE_SIMD32", "1", 1);
  if (argc >= 2) {
    for (const EntryPoint* e = kEntryPoints; e->name; ++e) {
      // exit() rather than return: after the program has yielded to the page, this return
      // goes nowhere, and only exit() tells the page that the run ended.
      if (std::strcmp(e->name, argv[1]) == 0) std::exit(e->main(argc - 1, argv + 1));
    }
  }
  std::fprintf(stderr, "no program '%s' in this module; it has:", argc >= 2 ? argv[1] : "");
  for (const EntryPoint* e = kEntryPoints; e->name; ++e) std::fprintf(stderr, " %s", e->name);
  std::fprintf(stderr, "\n");
  return 2;
}
