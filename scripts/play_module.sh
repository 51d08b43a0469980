#!/usr/bin/env bash
# run.sh's work once the tree is built: plays a module with TUNEPLAY.
#   scripts/play_module.sh [--out DIR] [FILE.mod|FILE.cmod]   the named module, or the demo
#   scripts/play_module.sh --check [ARGS]     only checks the arguments and DEMO_SECONDS, with
#                                             nothing built (bash, coreutils)
#   scripts/play_module.sh --help
# From a terminal with a sound output the module plays through the speakers until a key is
# pressed. Otherwise (or with DEMO_HEADLESS=1) it is rendered headless into DIR/NAME.wav (DIR:
# the tree's out/ unless --out names another). The programs come from TOOLKIT_BIN (default: the
# tree's build/bin).
set -euo pipefail

tree="$(cd "$(dirname "$0")/.." && pwd)"
bin="${TOOLKIT_BIN:-$tree/build/bin}"

usage() {
  cat <<'EOF'
Usage: ./run.sh [FILE.mod|FILE.cmod]

Installs what is missing, builds, and plays a module with TUNEPLAY: the demo module, or the
named MOD file (packed into a temporary folder first, removed at the end) or compressed module.

From a terminal on a machine with a sound output it plays through the speakers until a key is
pressed. Otherwise, or with DEMO_HEADLESS=1, it renders the module headless into out/NAME.wav
(NAME: the file's name without its extension; out/demo.wav for the demo) for one pass through
the song; DEMO_SECONDS=N renders N seconds instead.

A missing file, one that is not a module, or a DEMO_SECONDS that is not a time in seconds (0
to 86400, decimals allowed) gives one line and exit status 2. When TUNEPLAY
fails, no recording is kept and the exit status is TUNEPLAY's.
EOF
}

fail() {
  echo "run.sh: $*" >&2
  exit 2
}

# The one module named, if any, in $file; refuses anything else.
parse_arguments() {
  file=""
  if [ "${1:-}" = "--" ]; then
    shift
  elif [[ "${1:-}" == -* ]]; then
    fail "unknown option $1 (see ./run.sh --help)"
  fi
  [ $# -le 1 ] || fail "one module at most (see ./run.sh --help)"
  [ $# -eq 1 ] || return 0
  file="$1"
  [ -e "$file" ] || fail "$file: no such file"
  [ ! -d "$file" ] || fail "$file: is a directory, not a module"
  [ -r "$file" ] || fail "$file: cannot be read"
  [ -f "$file" ] || fail "$file: not a regular file"
  check_module_kind
}

# The $2 bytes at offset $1 of $file in hexadecimal ("" past the end), and text in hexadecimal.
hex_at() {
  { od -An -v -tx1 -j "$1" -N "$2" -- "$file" 2>/dev/null || true; } | tr -d ' \n'
}
hex_of() {
  printf '%s' "$1" | od -An -v -tx1 | tr -d ' \n'
}

# The largest files a module can be: a MOD of 8 channels with 64 patterns and 31 samples of
# 65534 bytes after its 1084-byte header; a compressed module of that MOD with every byte a
# coded literal (14 bits), after the stream's 2 header bytes and its 4-byte length, with the
# 16-bit end code. The page refuses the same.
largest_mod=$((1084 + 64 * 8 * 256 + 31 * 65534))
largest_cmod=$((4 + 2 + (largest_mod * 14 + 16 + 7) / 8))

# Refuses $file of $size bytes when it is larger than a $1 can be ($2 bytes).
check_size() {
  ((size <= $2)) || fail "$file: $size bytes, larger than a $1 can be ($2 bytes)"
}

# Refuses $file unless it looks like a module by what needs no build: a MOD's tag at byte 1080,
# or a compressed module's 32-bit length and the DCL stream's two header bytes after it.
# modpack checks the rest once built.
check_module_kind() {
  local size tag
  size="$(stat -L -c %s -- "$file")"
  tag="$(hex_at 1080 4)"
  for t in M.K. FLT4 6CHN 8CHN OCTA; do
    [ "$tag" != "$(hex_of "$t")" ] || { check_size MOD "$largest_mod"; return 0; }
  done
  local start
  start="$(hex_at 0 6)"
  if ((${#start} == 12)); then
    local length=$((16#${start:6:2}${start:4:2}${start:2:2}${start:0:2}))
    local type=$((16#${start:8:2})) dictionary=$((16#${start:10:2}))
    if ((type <= 1 && dictionary >= 4 && dictionary <= 6 && length >= 2)); then
      ((length > size - 4)) || { check_size "compressed module" "$largest_cmod"; return 0; }
      fail "$file: cut short: its length field says $length compressed bytes, the file has" \
        "$((size - 4))"
    fi
  fi
  if [ "$(hex_at 0 17)" = "$(hex_of "Extended Module: ")" ]; then
    fail "$file: an XM module, not a MOD"
  elif [ "$(hex_at 44 4)" = "$(hex_of SCRM)" ]; then
    fail "$file: an S3M module, not a MOD"
  elif [ "$(hex_at 0 4)" = "$(hex_of IMPM)" ]; then
    fail "$file: an IT module, not a MOD"
  fi
  fail "$file: not a module ($size bytes): neither a MOD (M.K., FLT4, 6CHN, 8CHN or OCTA at byte" \
    "1080) nor a compressed module (a 4-byte length, then a DCL stream)"
}

# DEMO_SECONDS as --keys takes a time: digits with decimals if wanted, 0 to 86400.
check_seconds() {
  local s="${DEMO_SECONDS:-}"
  [ -n "$s" ] || return 0
  local bad="DEMO_SECONDS=$s is not a number of seconds (0 to 86400, decimals allowed)"
  if ! [[ "$s" =~ ^([0-9]*)(\.([0-9]*))?$ ]] || [ -z "${BASH_REMATCH[1]}${BASH_REMATCH[3]}" ]; then
    fail "$bad"
  fi
  local whole="${BASH_REMATCH[1]}" fraction="${BASH_REMATCH[3]}"
  whole="${whole#"${whole%%[!0]*}"}"
  if ((${#whole} > 5)) || ((10#${whole:-0} > 86400)) ||
    { ((10#${whole:-0} == 86400)) && [[ "$fraction" == *[1-9]* ]]; }; then
    fail "$bad"
  fi
}

# A sound output: a PulseAudio or PipeWire server, or an ALSA playback device.
has_sound_output() {
  { command -v pactl >/dev/null && pactl info >/dev/null 2>&1; } ||
    compgen -G "/dev/snd/pcmC*D*p" >/dev/null
}

plays_aloud() {
  [ -z "${DEMO_HEADLESS:-}" ] && [ -t 0 ] && [ -t 1 ] && has_sound_output
}

play_demo() {
  # The demo module comes from the build (build/assets/demo.cmod); TUNEPLAY reads it through
  # its DOS directory, the build's assets folder.
  local assets="$bin/../assets"
  if plays_aloud; then
    echo "run.sh: playing the demo through the speakers; press a key to stop"
    exec "$bin/tuneplay" --dir "$assets" -- demo.cmod
  fi
  local seconds="${DEMO_SECONDS:-$(song_seconds "$("$bin/modpack" --info -- "$assets/demo.cmod")")}"
  echo "run.sh: no terminal or no sound output here"
  echo "run.sh: playing the demo headless into $shown/demo.wav (a key after ${seconds} s)"
  record demo "$seconds" "$assets" demo.cmod "the demo"
}

# Renders DOS file $4 of folder $3 headless into $out/$1.wav, a key after $2 seconds; $5 is
# what the user named. The recording takes its place only when TUNEPLAY succeeds; otherwise
# nothing is left (an earlier file of that name stays) and the script ends with TUNEPLAY's status.
record() {
  local stem="$1" seconds="$2" dir="$3" name="$4" named="$5" status=0
  partial="$out/.$stem.$$.wav"
  trap 'rm -rf -- ${work:+"$work"} "$partial"' EXIT
  trap 'exit 129' HUP
  trap 'exit 130' INT
  trap 'exit 143' TERM
  "$bin/tuneplay" --headless --record-audio "$partial" --keys "${seconds}:space" \
    --dir "$dir" -- "$name" || status=$?
  if [ "$status" -ne 0 ]; then
    echo "run.sh: $named did not play (TUNEPLAY's status $status, on $dir/$name); nothing written" >&2
    exit "$status"
  fi
  mv -f -- "$partial" "$out/$stem.wav"
  echo "run.sh: wrote $shown/$stem.wav"
}

# Whole seconds that cover one pass through the song, from modpack --info's duration line.
song_seconds() {
  local duration
  duration="$(sed -n 's/^duration: *\([0-9]*\):\([0-9]*\)\.[0-9].*/\1 \2/p' <<<"$1")"
  read -r minutes secs <<<"$duration"
  echo $((10#${minutes:-0} * 60 + 10#${secs:-0} + 2))
}

play_file() {
  local info
  if ! info="$("$bin/modpack" --info -- "$file" 2>&1)"; then
    fail "${info#modpack: }"
  fi
  local name stem
  name="$(basename -- "$file")"
  stem="${name%.*}"
  [ -n "$stem" ] || stem="$name"

  # TUNEPLAY reads DOS names inside its folder: the module goes into one of its own, under a
  # name that any file name maps to safely.
  work="$(mktemp -d "${TMPDIR:-/tmp}/run-module.XXXXXX")"
  trap 'rm -rf -- "$work"' EXIT
  trap 'exit 129' HUP
  trap 'exit 130' INT
  trap 'exit 143' TERM
  # --info took it, so it is a compressed module exactly when it unpacks.
  if "$bin/modpack" --unpack --stdout -- "$file" >/dev/null 2>&1; then
    cp -- "$file" "$work/module.cmod"
  else
    "$bin/modpack" -k -- "$file" "$work/module.cmod" >/dev/null
  fi

  local status=0
  if plays_aloud; then
    echo "run.sh: playing $name through the speakers; press a key to stop"
    "$bin/tuneplay" --dir "$work" -- module.cmod || status=$?
    exit "$status"
  fi
  local seconds="${DEMO_SECONDS:-$(song_seconds "$info")}"
  echo "run.sh: no terminal or no sound output here"
  echo "run.sh: playing $name headless into $shown/$stem.wav (a key after ${seconds} s)"
  record "$stem" "$seconds" "$work" module.cmod "$file"
}

case "${1:-}" in
  -h | --help)
    usage
    exit 0
    ;;
  --check)
    shift
    check_seconds
    parse_arguments "$@"
    exit 0
    ;;
esac
check_seconds
out="$tree/out"
shown="out"
if [ "${1:-}" = "--out" ] && [ $# -ge 2 ]; then
  out="$2"
  shown="$2"
  shift 2
fi
parse_arguments "$@"
mkdir -p "$out"
if [ -z "$file" ]; then
  play_demo
else
  play_file
fi
