#!/usr/bin/env bash
# Lists every C and C++ file of the tree that clang-format (with the tree's .clang-format) would
# change, and exits with status 1 when there is one. `scripts/check_format.sh --fix` rewrites them.
set -euo pipefail
cd "$(dirname "$0")/.."
fix=0
case "${1:-}" in
  --fix) fix=1 ;;
  "") ;;
  *) echo "check_format: unknown option $1 (--fix)" >&2; exit 2 ;;
esac
command -v clang-format >/dev/null || { echo "check_format: clang-format is missing (scripts/setup.sh)" >&2; exit 2; }
# The files git tracks; outside a git checkout, every source file but the build trees'.
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  mapfile -d '' files < <(git ls-files -z -- '*.c' '*.cpp' '*.h')
else
  mapfile -d '' files < <(find . \( -path './build*' -o -path '*/node_modules' \) -prune -o \
    -type f \( -name '*.c' -o -name '*.cpp' -o -name '*.h' \) -print0)
fi
# Eight files at a time in parallel: the whole tree in about a second.
mapfile -t changed < <(printf '%s\0' "${files[@]}" | xargs -0 -r -n 8 -P 8 sh -c \
  'for f; do clang-format --style=file "$f" | cmp -s - "$f" || printf "%s\n" "$f"; done' sh | sort)
if ((${#changed[@]} == 0)); then exit 0; fi
if ((fix)); then
  clang-format --style=file -i "${changed[@]}"
  printf 'check_format: reformatted %s\n' "${changed[@]}"
  exit 0
fi
printf 'check_format: %s is not as clang-format makes it\n' "${changed[@]}" >&2
echo "check_format: scripts/check_format.sh --fix rewrites them" >&2
exit 1
