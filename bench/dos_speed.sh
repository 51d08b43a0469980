#!/usr/bin/env bash
# The DOS executables' own speed, in DOSBox at fixed cycle settings that stand for a 386DX-33
# and a 486DX2-66: scroll640's frames a second and TUNEPLAY's share of the processor on each
# card. Prints a Markdown section on standard output and the figures, one per line, into
# FILE when given (for bench/report.py); progress on standard error.
#   bench/dos_speed.sh [FIGURES.txt]
# Needs the dos preset built (cmake --build --preset dos), DOSBox and binutils
# (scripts/setup.sh --dos). About 3 minutes.
set -euo pipefail
cd "$(dirname "$0")/.."
figures="${1:-/dev/null}"
[ "$figures" = /dev/null ] || : >"$figures"
dos=build-dos/bin
run="python3 tests/dos/dosbox_run.py"
for f in SCROL640.COM TUNEPLAY.EXE DEMO.CMO; do
  [ -f "$dos/$f" ] || { echo "dos_speed: $dos/$f is missing (scripts/build.sh dos)" >&2; exit 2; }
done

command -v dosbox >/dev/null || { echo "dos_speed: dosbox is missing (scripts/setup.sh --dos)" >&2; exit 2; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
# The measuring programs, from their assembly sources (CPUMETER shares the DOS tests' code
# for running a program).
for prog in cpumeter idle halfrate; do
  as --32 -I tests/dos "bench/dos/$prog.s" -o "$work/$prog.o"
  ld -m elf_i386 -Ttext=0x100 --oformat binary -o "$work/${prog^^}.COM" "$work/$prog.o"
done
cp "$dos/DEMO.CMO" "$work/DEMO.CMO"

# name:cycles. DOSBox's normal core counts one cycle per instruction, so cycles are
# instructions a millisecond (checked below from the idle loop).
settings=("386DX-33:6000" "486DX2-66:24000")
scroll_seconds=12   # Esc after this; frames counted over the last 5 s before it
play_seconds=20     # the key that ends TUNEPLAY (and the idle calibration)

# "turns N ticks T pit P status S" from CPUMETER's output: turns, timer clocks, status.
meter() { tr -d '\r' <"$1" | awk '/^turns/ { print $2, $6, $8 }'; }

echo "## The DOS executables in DOSBox"
echo
echo "DOSBox 0.74 (Debian's), \`machine=svga_s3\`, \`core=normal\`, fixed cycles; the cards at"
echo "the toolkit's defaults (wavetable 240h, DMA card 220h, interrupt 7, DMA 1)."
echo
echo "| machine | cycles | instructions a ms (idle loop) | scroll640 frames a second | TUNEPLAY, wavetable card | TUNEPLAY, DMA card | check: half-rate program |"
echo "|---|---|---|---|---|---|---|"
for setting in "${settings[@]}"; do
  name=${setting%%:*}
  cycles=${setting#*:}
  echo "dos_speed: $name ($cycles cycles)" >&2

  $run --cycles "$cycles" --file "$dos/SCROL640.COM" --run SCROL640 --keys "$scroll_seconds:esc" \
    --video "$work/scroll.avi" --timeout 60 >/dev/null
  read -r frames_total rate < <(python3 tests/dos/dosbox_video.py "$work/scroll.avi" | awk '{ print $2, $6 }')
  from=$(awk -v n="$frames_total" -v r="$rate" 'BEGIN { printf "%.3f", n / r - 5 }')
  read -r frames changed rate < <(python3 tests/dos/dosbox_video.py "$work/scroll.avi" "$from" |
    awk '{ print $2, $4, $6 }')
  fps=$(awk -v c="$changed" -v f="$frames" -v r="$rate" 'BEGIN { printf "%.1f", c / (f / r) }')

  $run --cycles "$cycles" --file "$work/HALFRATE.COM" --run HALFRATE --keys 6:space \
    --video "$work/half.avi" --timeout 60 >/dev/null
  read -r hframes hchanged hrate < <(python3 tests/dos/dosbox_video.py "$work/half.avi" 1 |
    awk '{ print $2, $4, $6 }')
  half=$(awk -v c="$hchanged" -v f="$hframes" -v r="$hrate" 'BEGIN { printf "%.2f", c / (f / r) }')

  $run --cycles "$cycles" --file "$work/CPUMETER.COM" --file "$work/IDLE.COM" \
    --run "CPUMETER IDLE.COM" --keys "$play_seconds:space" --out "$work/idle.txt" --timeout 90 >/dev/null
  read -r idle_turns idle_clocks _ < <(meter "$work/idle.txt")
  # 1193.182 timer clocks a millisecond; 2000 instructions a turn.
  ipms=$(awk -v t="$idle_turns" -v k="$idle_clocks" 'BEGIN { printf "%.0f", t * 2000 / (k / 1193.182) }')

  shares=()
  for card in gus sb; do
    $run --cycles "$cycles" --sound "$card" --file "$work/CPUMETER.COM" --file "$dos/TUNEPLAY.EXE" \
      --file "$work/DEMO.CMO" --run "CPUMETER TUNEPLAY.EXE DEMO.CMO" --keys "$play_seconds:space" \
      --out "$work/play.txt" --timeout 90 >/dev/null
    read -r turns clocks status < <(meter "$work/play.txt")
    [ "$status" = 0 ] || { echo "dos_speed: TUNEPLAY ended with status $status" >&2; exit 1; }
    share=$(awk -v t="$turns" -v k="$clocks" -v t0="$idle_turns" -v k0="$idle_clocks" \
      'BEGIN { printf "%.1f", 100 * (1 - (t / k) / (t0 / k0)) }')
    shares+=("$share")
    echo "dos_share $card $name $share" >>"$figures"
  done
  echo "dos_fps $name $fps" >>"$figures"
  echo "| $name | $cycles | $ipms | $fps | ${shares[0]} % | ${shares[1]} % | $half (35.04 expected) |"
done
cat <<'TEXT'

How these are measured, from outside the programs:

- **Cycles.** DOSBox's normal core takes one cycle per instruction, so `cycles=fixed N` is N
  instructions a millisecond; the column "instructions a ms" checks that from the idle loop
  below (1000 iterations of a decrement of a memory word and a jump, 2000 instructions, a turn). A 386DX-33 averages about 5.5 clocks an instruction
  on integer code (2 for register operations, 4–7 and wait states for memory operands, 7 and
  more for a taken jump): about 6 million a second, so 6000. A 486DX2-66 takes about 2.75
  (1 for most register and cached memory operations, 3 for a taken jump, cache misses on its
  33 MHz bus): about 24 million, so 24000. Others' DOSBox calibrations put these machines at
  6000 and 23 880–25 000. Port accesses cost DOSBox about a microsecond each whatever the
  cycles (its I/O delay), as on the ISA bus.
- **Frames a second.** DOSBox's video capture (Ctrl+Alt+F5, ZMBV) holds one frame per display
  frame at the display's 70.086 Hz. `tests/dos/dosbox_video.py` decodes it and counts the frames
  whose pixels or palette differ from the frame before, over the last 5 s before Esc (after
  the pattern is drawn): changed frames / seconds is the pictures a second the program showed,
  at most the display's rate. The check column runs a tiny program that changes one pixel every
  second retrace: 35.04 is what the count must give.
- **Share of the processor.** TUNEPLAY plays from interrupts and waits for a key in the BIOS.
  `CPUMETER` (`bench/dos/cpumeter.s`) starts it with the BIOS keyboard service hooked: while the
  program waits there, the hook spins 2000-instruction turns with interrupts enabled and counts
  them, from the first turn (the module loaded and playing) to the key. Whatever the player
  does (its timer and card interrupts) takes turns away. The same count for a program that only
  waits (`IDLE.COM`) is 100 % idle: share = 1 − turns a second / idle turns a second, over 20 s
  of the demo module. Time is read from the interval timer's channel 2 (free-running, speaker
  off) every 8 turns, not from the BIOS tick count: with the DMA card TUNEPLAY runs the timer at
  22 interrupts a second and chains the BIOS handler on each, so the ticks come 21 % fast
  (counted in ticks, part of its share looked as if it did not get faster with the processor).
TEXT
