#!/usr/bin/env bash
# Builds the fuzz preset and runs every fuzz target, one after the other, for SECONDS each
# (default 600) on its seed corpus in fuzz/corpus/<target>/. What a run finds beyond the seeds
# is kept in build-fuzz/corpus/<target>/, crashing inputs in build-fuzz/artifacts/.
# Exit status 1 when any target found a crash, leak or broken property; 0 otherwise.
# Usage: fuzz/run.sh [SECONDS_PER_TARGET] [TARGET...]
set -euo pipefail
cd "$(dirname "$0")/.."

seconds="${1:-600}"
shift || true
targets=("$@")
((${#targets[@]})) || targets=(explode load_module module_parser playback image_files input_script)

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j2 --target "${targets[@]/#/fuzz_}"

# Streams may expand a thousandfold: short ones keep explode's pace.
# Playback takes the demo module's 18860 bytes.
declare -A max_len=([explode]=2048 [load_module]=8192 [module_parser]=16384 [playback]=20480
                    [image_files]=8192 [input_script]=1024)

export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:allocator_may_return_null=0}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
symbolizer="$(command -v llvm-symbolizer-16 || command -v llvm-symbolizer || true)"
[ -n "$symbolizer" ] && export ASAN_SYMBOLIZER_PATH="$symbolizer"

mkdir -p build-fuzz/artifacts
failed=()
for t in "${targets[@]}"; do
  work="build-fuzz/corpus/$t"
  mkdir -p "$work"
  log="build-fuzz/artifacts/$t.log"
  echo "== fuzz $t: ${seconds}s"
  if build-fuzz/bin/"fuzz_$t" -max_total_time="$seconds" -max_len="${max_len[$t]:-4096}" \
      -timeout=60 -rss_limit_mb=2048 -print_final_stats=1 \
      -artifact_prefix="build-fuzz/artifacts/$t-" "$work" "fuzz/corpus/$t" >"$log" 2>&1; then
    grep -E "^stat::number_of_executed_units|^stat::average_exec_per_sec" "$log" || true
  else
    echo "fuzz $t FAILED; log: $log"
    grep -E "ERROR|SUMMARY|fuzz property|Test unit written" "$log" || tail -20 "$log"
    failed+=("$t")
  fi
done

if ((${#failed[@]})); then
  echo "fuzz: findings in ${failed[*]}"
  exit 1
fi
