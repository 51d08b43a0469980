#!/usr/bin/env bash
# Builds the DOS executables and starts one in DOSBox, in a window:
#   ./dos.sh                    DOSBox at the C:\ prompt, C: holding the programs and their data
#   ./dos.sh PROGRAM [ARGS...]  runs PROGRAM (a DOS name such as SCROL640, or the native name
#                               such as scroll640) with ARGS; DOSBox closes when it ends
#   ./dos.sh --help
# TUNEPLAY without ARGS plays DEMO.CMO. DOSBox gets a GUS at 240h (IRQ 5, DMA 3) and a Sound
# Blaster 16 at 220h (IRQ 7, DMA 1); DOSBOX_CYCLES sets its speed (default: max).
set -euo pipefail
tree="$(cd "$(dirname "$0")" && pwd)"

usage() { sed -n '2,8p' "$0" | sed 's/^# \{0,1\}//'; }

dos_name() {
  case "${1,,}" in
    scroll640 | scrol640) echo SCROL640 ;;
    blockscroll | blkscrol) echo BLKSCROL ;;
    mousedemo | mousedmo) echo MOUSEDMO ;;
    tuneplay) echo TUNEPLAY ;;
    shapes) echo SHAPES ;;
    palfade) echo PALFADE ;;
    scrstate) echo SCRSTATE ;;
    blitto) echo BLITTO ;;
    bounce) echo BOUNCE ;;
    *) return 1 ;;
  esac
}

program=""
case "${1:-}" in
  -h | --help) usage; exit 0 ;;
  "") ;;
  *)
    if ! program="$(dos_name "$1")"; then
      echo "dos.sh: no program $1 (scroll640, blockscroll, shapes, mousedemo, palfade, scrstate," \
           "blitto, tuneplay, bounce)" >&2
      exit 2
    fi
    shift
    ;;
esac
args=("$@")
if [ "$program" = TUNEPLAY ] && ((${#args[@]} == 0)); then args=(DEMO.CMO); fi

# DOSBox shows its window on an X display; without one it ends at once with nothing said.
if [ -z "${DISPLAY:-}" ]; then
  echo "dos.sh: no display for DOSBox's window (DISPLAY is not set); the DOS programs run" \
    "headless in the test suite: ctest --preset default -L dos" >&2
  exit 2
fi

"$tree/scripts/setup.sh" --dos
"$tree/scripts/build.sh" dos

bin="$tree/build-dos/bin"
conf="$tree/build-dos/dosbox.conf"
tmp="$(mktemp "$conf.XXXXXX")"
cat >"$tmp" <<CONF
[sdl]
output=surface
[dosbox]
machine=svga_s3
[cpu]
cycles=${DOSBOX_CYCLES:-max}
[gus]
gus=true
gusbase=240
gusirq=5
gusdma=3
[sblaster]
sbtype=sb16
sbbase=220
irq=7
dma=1
CONF
mv "$tmp" "$conf"

commands=(-c "mount c \"$bin\"" -c "c:")
if [ -n "$program" ]; then
  file="$(cd "$bin" && ls "$program".COM "$program".EXE 2>/dev/null | head -1)"
  commands+=(-c "$file ${args[*]}" -c exit)
fi
exec dosbox -conf "$conf" "${commands[@]}"
