#!/usr/bin/env python3
"""Turns the outputs of bench/run.sh (a folder of benchmark JSON files and tables) into
bench/REPORT.md on standard output: the goals first, met or not, then the details."""
import datetime
import json
import os
import platform
import re
import subprocess
import sys

folder = sys.argv[1]


def load(name):
    path = os.path.join(folder, name)
    if not os.path.exists(path):
        return {}
    with open(path) as f:
        data = json.load(f)
    return {b["name"]: b for b in data.get("benchmarks", []) if b.get("run_type") != "aggregate"}


def text(name):
    path = os.path.join(folder, name)
    return open(path).read() if os.path.exists(path) else ""


graphics, vga, shapes, sound, dcl = (load(n) for n in
                                     ("graphics.json", "vga.json", "shapes.json", "sound.json", "dcl.json"))


def counter(table, prefix, key):
    for name, b in table.items():
        if name.startswith(prefix) and key in b:
            return b[key]
    return None


goals = []  # (what, measured, goal, met, what stands in the way)

# Why a goal is missed, from profiles of these paths (keyed by the start of the goal's text).
OBSTACLES = {
    "FillRect": "the routine's register traffic: three Map Mask writes per row (600 a page), each "
                "a port access with its interrupt point, on the port bus's direct path; the "
                "stores themselves run as string stores (ClearActivePage, the same stores "
                "without the per-row writes, is within 1.5×)",
    "headless scroll640": "wall time includes process start and the machine's other load; per "
                          "processor second the goal is met; what is left is two Input Status "
                          "polls per scan line while waiting for the retrace",
    "TUNEPLAY, wavetable card": "libsoxr converting the card's own rate (617 400 / active "
                                "voices: 44 100 Hz for up to 14) to 48 kHz, 40 % of the run, "
                                "over half of the peer's whole run, where the peer mixes "
                                "straight at the output rate; its cost is its structure (a DFT "
                                "stage and a polyphase stage), not the filter's length or how "
                                "it is called; then the voices 13 %, the line output's coupling "
                                "filter 7 % (bound by its serial chain); see the notes under "
                                "the table",
    "TUNEPLAY, DMA card": "within the noise of the peer: libsoxr from the DSP's rate about 40 % "
                          "of the run, the kernel's part of writing the recording about a quarter "
                          "(the peer's is larger), the player's mixing 9 %; see the notes under "
                          "the table",
    "window run of scroll640": "putting the picture into the window without a graphics card: "
                               "960×600 window pixels written 70 times a second (161 MB/s in "
                               "streaming stores, the memory's write speed) are 28 % of the "
                               "run's processor time, the VGA's scan-out 10 %, converting and "
                               "widening its rows 5 %, the copy of each frame kept for redraws "
                               "4 %; the kernel 25 % (one wait a frame, SDL's round trip to the "
                               "X server after each picture, the sound thread's wake-ups); "
                               "start-up (SDL, the X connection, the window, Xlib's compose "
                               "table) about 30 ms of the run. Letting the X server enlarge the "
                               "picture (Render, shared memory) cut the process by a quarter "
                               "but cost the X server more than that (perf, 20 s run)",
    "window run": "the sound thread of SDL waking once a buffer and the machine's thread once a "
                  "frame: the kernel's part a quarter of the run; the music itself (the card's "
                  "rate converted by libsoxr a fifth, the voices and the coupling filter a "
                  "tenth, see TUNEPLAY's rows); start-up about 15 ms of the run (perf, 20 s run)",
    "page run of scroll640": "the browser's own work for a picture that changes every frame, in "
                             "software: on the page's main thread the canvas upload and frame "
                             "tasks (1.1–2.2 % outside script), the compositor thread (1.7–2.7 "
                             "%) and the GPU process (0.8–1.1 %); the program and machine's "
                             "WebAssembly 1.1–1.5 % (the program's status-port polls, the "
                             "scan-out), the conversion of each frame and its upload 0.5–0.7 "
                             "%. Measured and kept: frames handed to the page only when changed, "
                             "no copy of each frame for the screenshot button; measured and "
                             "dropped: waking once per display refresh (41–48 new frames drawn "
                             "a second instead of 60, and no less processor time), sleeping "
                             "longer while the picture moves (53 new frames a second). The idle "
                             "page's figure already has the audio threads (worklet, output, "
                             "audio service: 1.4–2.5 %). Profile of 5 s, see \"The page in "
                             "headless Chromium\"",
    "page run of tuneplay": "the audio threads run above the idle page's (the worklet, the "
                            "output and the audio service: 2.5–3.6 % against 1.4–2.5 %); on the "
                            "main thread the machine and the wavetable card's voices 0.6–1.6 %, "
                            "the sound's hand-over (a copy out of the module and a postMessage "
                            "every 20 ms) about 0.5 %, the module's script (Asyncify's sleeps, "
                            "the clock, the page's calls each turn) 0.3–1 %. Measured and kept: "
                            "the frames handed over only when the scan-out's serial changes "
                            "(the text screen's copy and the page's comparison gone, 1.7 %), "
                            "sleeps of a display refresh while the picture stays (50 wake-ups "
                            "a second instead of 125). Profile of 5 s, see \"The page in "
                            "headless Chromium\"",
    "scroll640's first frame": "a fresh browser: making the audio context holds up the page's "
                               "thread for about 40 ms, the page's scripts take 15–20 ms to "
                               "load, the program's start to its first frame (instantiating "
                               "the module, the machine, the resampler's design, 14 ms of "
                               "virtual time) 30–40 ms and the next display refresh about 13 "
                               "ms; on a loaded machine all of it waits for processors (280–"
                               "315 ms). Measured and dropped: making the audio context only "
                               "once the module has started to arrive (no change)",
}


# Where the music's processor time goes, from perf on one processor (release build, 2027-01-05,
# starpaws and tecnoballz, recording at 48 kHz), and what was measured and left.
MUSIC_NOTES = """\
Music, where the processor time goes (perf, one processor, headless, recording at 48 kHz; the \
machine shared with other builds, so processor time, ours and the peer's runs alternating, best \
of several). **Wavetable card** (starpaws): libsoxr converting the card's 44 100 Hz to 48 kHz, \
each side, 40 % of the run (its DFT stage and its polyphase stage a half each) — some 58 ms of \
about 145, while xmp's whole run is about 108 ms; the voices 13 % (`RenderSpan` 11 %), the line \
output's coupling filter 7 %, the kernel 15 % (the recording's writes into the page cache), the \
player's register writes through the port bus, the emulated timer and interrupt controller about \
9 %, copies between the stages (moves, the 16-bit conversion, interleaving) 6 %. Starting a run \
is not where it goes: 4.5 ms for a run of 0.05 s with a recording, against 2.4 ms for `tuneplay \
--help` and 2.35 ms for `xmp --help`. **DMA card** (tecnoballz): libsoxr from the DSP's 22 kHz \
mono about 40 %, the kernel about a quarter (xmp's kernel part is 38 % of its run, writing in \
small pieces), the player's mixing 9 %, the DSP 6 %, the 16-bit conversion 4 %. **Measured and \
kept:** headless runs without the mixer's and the recorder's threads (the same bytes; unpinned, \
best of 9: wavetable 186 → 162 ms for starpaws, DMA 71 → 61 ms); headless turns (the sound \
brought up to date) every 20 ms of virtual time instead of 2 ms, the same bytes (starpaws, \
wavetable, one processor, best of 5: 164–173 → 149–154 ms; 50 and 100 ms gave 147–149, within \
the noise); the 8-bit voices' two bytes a frame in one 16-bit load (14 voices: 0.595 → 0.505 ms \
a second of sound; 2–4 ms of starpaws' run); a mono channel converted straight into the mixer's \
buffer, one copy and one clearing less (tecnoballz, DMA: 66.0–68.1 → 64.5–66.2 ms). **Measured \
and dropped**, libsoxr on starpaws' 178 s of the card's output alone, one processor: the recipes \
(quick 46–54 ms, low 59–68, medium 88–94, high 82–94: the low one only by passing 68 % of the \
band, 15 kHz, an audible loss); the high recipe at 16–20 bits and passbands of 85–91 % (88–97 \
ms), passbands down to 68 % (82 ms), the steep filter (89), intermediate phase (105), other DFT \
sizes and coefficient caches (no change), coefficient interpolation low or high (110, 122); calls \
of 88, 1 024 and 22 528 frames (115, 115, 113: no cost a call to save); one two-channel converter \
instead of two mono ones (98 against 94). Dropping the write-back before the recording takes its \
name (the sync_file_range calls made no-ops): the same processor time (tecnoballz, DMA: 69.1, 69.2, \
71.1 against 69.6, 67.1, 70.8 ms), so it stays, with the guarantee that a crash leaves the old file \
or the whole new one. **Not tried:** the coupling filter is bound by its chain of three dependent \
double operations a frame (both sides already run side by side, a vector form has the same \
chain); a shorter chain (y = k·y + k·Δx, fused) rounds differently and would change the bytes. \
**Peak memory:** the heap's peak 3.37 → 3.40 MB (heaptrack, starpaws, wavetable: the buffers of a \
20 ms turn), the process's within the spread of its runs (wavetable 10.1–10.4 MB before and \
after, DMA 8.8–9.1 before, 9.0–9.2 after); dropped to win it back: the recorder's buffer halved \
(2–4 ms more), converter calls of two blocks at most (3–6 ms more), the converter's output \
trimmed after each read (no fewer pages)."""


def goal(what, value, shown, target, met):
    state = "—" if value is None else ("met" if met(value) else "not met")
    why = ""
    if state == "not met":
        why = next((v for k, v in OBSTACLES.items() if what.startswith(k)), "")
    goals.append((what, shown if value is not None else "not measured", target, state, why))


fill = counter(graphics, "BM_FillRectWholePage", "x_plain")
goal("FillRect of a whole 320×200 page, time / memset of 64000 bytes", fill,
     f"{fill:.2f}×" if fill else "", "≤ 4×", lambda v: v <= 4)
scroll = counter(graphics, "BM_Scroll640Headless60s", "virtual_x")
scroll_cpu = counter(graphics, "BM_Scroll640Headless60s", "virtual_x_cpu")
goal("headless scroll640, virtual seconds per wall second", scroll,
     f"{scroll:.0f}× wall ({scroll_cpu:.0f}× per processor second)" if scroll else "", "≥ 300×",
     lambda v: v >= 300)
goal("headless scroll640, virtual seconds per processor second", scroll_cpu,
     f"{scroll_cpu:.0f}×" if scroll_cpu else "", "≥ 300×", lambda v: v >= 300)

# DCL: the ratios bench_dcl prints itself.
dcl_text = text("dcl.txt")
m = re.search(r"whole corpus: x([0-9.]+)", dcl_text)
explode = float(m.group(1)) if m else None
goal("explode speed, ours / libstorm, whole corpus", explode, f"{explode:.2f}×" if explode else "",
     "≥ 1.5×", lambda v: v >= 1.5)
m = re.search(r"\(([-0-9.]+)% smaller\)", dcl_text)
smaller = float(m.group(1)) if m else None
goal("implode best setting, size below libstorm's best", smaller, f"{smaller:.2f} %" if smaller is not None else "",
     "≥ 3 %", lambda v: v >= 3)

# Window runs: processor seconds per real second, as a share of one core.
realtime = []
for line in text("realtime.txt").splitlines():
    parts = line.split()
    if len(parts) == 4:
        name, wall, user, sys_ = parts[0], float(parts[1]), float(parts[2]), float(parts[3])
        share = 100 * (user + sys_) / wall if wall else None
        realtime.append((name, wall, user + sys_, share))
        # A picture that changes every frame, or music with a text screen that rarely does.
        most = 1.0 if name == "scroll640" else 0.5
        goal(f"window run of {name} under Xvfb, processor time per real second", share,
             f"{share:.2f} % of one core" if share is not None else "", f"≤ {most:g} %",
             lambda v, most=most: v <= most)

# The page in headless Chromium (bench/web_cost.mjs): its processes' processor time beside the
# window's, the first frame after navigation and what one program's page downloads.
web_path = os.path.join(folder, "web_cost.json")
web = json.load(open(web_path)) if os.path.exists(web_path) else {}
window_share = {name: share for name, _, _, share in realtime}
if web:
    idle = web["idle"]["percent"]
    for run, window in (("scroll640", "scroll640"), ("tuneplay", "tuneplay-wavetable")):
        native = window_share.get(window)
        limit = idle + 2 * native if native is not None else None
        share = web[run]["percent"]
        goal(f"page run of {run} in headless Chromium, processor time per real second", share,
             f"{share:.1f} % of one core (idle page {idle:.1f} %, window {native:.2f} %)"
             if native is not None else f"{share:.1f} % of one core (idle page {idle:.1f} %)",
             f"≤ idle + 2 × window ({limit:.1f} %)" if limit is not None else "≤ idle + 2 × window",
             lambda v, limit=limit: limit is not None and v <= limit)
    size = web["download"]["gzip"]
    goal("one program's page, gzipped (the page's files and its module)", size,
         f"{size / 1000:.1f} kB ({web['download']['raw'] / 1e6:.2f} MB raw)", "≤ 400 kB",
         lambda v: v <= 400_000)
    first = web["firstFrame"]["medianMs"]
    goal("scroll640's first frame after navigation, fresh browser", first,
         f"{first:.0f} ms (median of {web['firstFrame']['runs']}, {web['firstFrame']['minMs']:.0f}–"
         f"{web['firstFrame']['maxMs']:.0f})", "≤ 150 ms", lambda v: v <= 150)

# Module players: the rows with a ratio, per module, card and processors. The goals are
# processor time per second of music at most the peer's, on one processor and on all; wall
# time is shown beside it.
music = text("music.md")
for line in music.splitlines():
    cells = [c.strip() for c in line.strip().strip("|").split("|")]
    if len(cells) == 11 and cells[10] and cells[2].startswith("TUNEPLAY"):
        wall_ratio, cpu_ratio = float(cells[9]), float(cells[10])
        peer = "xmp -i linear" if "wavetable" in cells[2] else "xmp -i nearest -m"
        where = "pinned to one processor" if cells[4] == "one" else "unpinned"
        goal(f"{cells[2]}, {cells[0]} ({cells[1]} channels), {where}: processor time / {peer}",
             cpu_ratio, f"{cpu_ratio:.2f}× (wall {wall_ratio:.2f}×; {cells[7]} s for "
             f"{cells[5]} s of music, {cells[8]} MB)", "≤ 1×", lambda v: v <= 1)

# The DOS executables in DOSBox: a Mode X toolkit holds the display's 70 frames a second on a
# 486 (TUNEPLAY's shares are figures to report, in the section below, not goals).
for line in text("dos_speed.txt").splitlines():
    parts = line.split()
    if len(parts) == 3 and parts[0] == "dos_fps" and parts[1].startswith("486"):
        fps = float(parts[2])
        goal(f"scroll640 in DOSBox as a {parts[1]}, frames a second", fps, f"{fps:.1f}",
             "≥ 70", lambda v: v >= 70)

print("# Performance report")
print()
cpu = ""
try:
    for line in open("/proc/cpuinfo"):
        if line.startswith("model name"):
            cpu = line.split(":", 1)[1].strip()
            break
except OSError:
    pass
commit = subprocess.run(["git", "rev-parse", "--short", "HEAD"], capture_output=True, text=True).stdout.strip()
print(f"Made by `bench/run.sh` on {datetime.date.today().isoformat()}, commit {commit}, on "
      f"{platform.system()} {platform.release()}, {os.cpu_count()} × {cpu or 'unknown processor'}; "
      "release build. Figures move with the machine and its load; processor-time figures less so.")
print()
print("## Goals")
print()
print("| what | measured | goal | | what stands in the way |")
print("|---|---|---|---|---|")
for what, shown, target, met, why in goals:
    print(f"| {what} | {shown} | {target} | {met} | {why} |")
print()
if any(what.startswith("TUNEPLAY") and met == "not met" for what, _, _, met, _ in goals):
    print(MUSIC_NOTES)
    print()

print("## Display core (time per call / plain memset or memcpy of the same bytes)")
print()
print("| benchmark | time per call (µs) | × plain |")
print("|---|---|---|")
for name, b in graphics.items():
    if "x_plain" in b:
        print(f"| {name} | {b['cpu_time']:.1f} | {b['x_plain']:.1f} |")
print()
print("| emulated machine | time per operation (ns) | notes |")
print("|---|---|---|")
for name, b in vga.items():
    note = f"{b['virtual_x']:.0f}× virtual time" if "virtual_x" in b else ""
    unit = b.get("time_unit", "ns")
    scale = {"ns": 1, "us": 1e3, "ms": 1e6}.get(unit, 1)
    print(f"| {name} | {b['cpu_time'] * scale:.1f} | {note} |")
print()

progs = text("programs.txt").split("\n")
if any(p.strip() for p in progs):
    print("## Headless programs, 60 virtual seconds each")
    print()
    print("| program | wall s | processor s | virtual s per wall s | per processor s |")
    print("|---|---|---|---|---|")
    for line in progs:
        parts = line.split()
        if len(parts) == 4:
            name, wall, user, sys_ = parts[0], float(parts[1]), float(parts[2]), float(parts[3])
            cpu_s = user + sys_
            # The timer counts hundredths: below one, only a bound is known.
            def per(seconds):
                return f"{60 / seconds:.0f}" if seconds >= 0.01 else "> 6000"
            print(f"| {name} | {wall:.2f} | {cpu_s:.2f} | {per(wall)} | {per(cpu_s)} |")
    print()

if realtime:
    print("## Window runs under Xvfb (SDL dummy audio), processor time per real second")
    print()
    print("The median of three runs of each by processor time.")
    print()
    print("| run | wall s | processor s | share of one core |")
    print("|---|---|---|---|")
    for name, wall, cpu_s, share in realtime:
        print(f"| {name} | {wall:.1f} | {cpu_s:.3f} | {share:.2f} % |")
    print()

if web:
    print("## The page in headless Chromium, processor time per real second")
    print()
    print("Every thread of the browser's processes by the kernel's accounting, 20 s each; the "
          "idle page has its sound running. The main thread's split is a sampling profile of "
          "5 s after that (self time): the program is the module's WebAssembly (program and "
          "machine), drawing the page's conversion of each frame and the canvas calls, sound "
          "the hand-over of blocks to the audio worklet, browser the main thread's native work "
          "outside script (canvas raster, tasks).")
    print()
    print("| run | all processes | renderer main thread | compositor | sound (worklet, output, service) | GPU process | frames/s |")
    print("|---|---|---|---|---|---|---|")
    for run in ("idle", "scroll640", "tuneplay"):
        r = web[run]
        t = r["threads"]
        sound_share = sum(v for k, v in t.items() if "Audio" in k or k.startswith("audio service"))
        print(f"| {run} | {r['percent']:.1f} % | {t.get('renderer: chromium', 0):.1f} % | "
              f"{t.get('renderer: Compositor', 0):.1f} % | {sound_share:.1f} % | "
              f"{r['byKind'].get('gpu-process', 0):.1f} % | {r.get('framesPerS', '')} |")
    print()
    MODULE_SCRIPT = "module's script"
    print("| run | main thread busy | program | drawing | sound | module's script | page script | browser (not script) |")
    print("|---|---|---|---|---|---|---|---|")
    for run in ("scroll640", "tuneplay"):
        m = web[run]["mainThread"]
        print(f"| {run} | {m['busy']:.1f} % | {m['program']:.1f} % | {m['drawing']:.1f} % | "
              f"{m['sound']:.1f} % | {m.get(MODULE_SCRIPT, 0):.1f} % | {m['page script']:.1f} % | "
              f"{m['browser (not script)']:.1f} % |")
    print()
    print("The module's script is its exceptions' calls out of the WebAssembly and back "
          "(invoke_*), Asyncify's sleeps and the C library's calls to the page. The busiest "
          "functions of the main thread (self time, share of one core):")
    print()
    for run in ("scroll640", "tuneplay"):
        top = web[run]["mainThread"].get("top", {})
        print(f"- {run}: " + ", ".join(f"`{k}` {v:.2f} %" for k, v in top.items()))
    print()
    print("| what one program's page downloads | bytes | gzipped |")
    print("|---|---|---|")
    for f in web["download"]["files"]:
        print(f"| {f['file']} | {f['raw']} | {f['gzip']} |")
    print(f"| all | {web['download']['raw']} | {web['download']['gzip']} |")
    print()

print("## Shapes (time / FillRect of the same pixels)")
print()
print("| benchmark | items per second | × FillRect |")
print("|---|---|---|")
for name, b in shapes.items():
    print(f"| {name} | {b.get('items_per_second', 0):.3g} | {b.get('fillrect_ratio', 0):.2f} |")
print()

print("## Sound devices")
print()
print("| benchmark | time per call (ms) |")
print("|---|---|")
for name, b in sound.items():
    print(f"| {name} | {b['real_time']:.2f} |")
print()

print("## Module players")
print()
print(music.strip())
print()

profile = text("tuneplay_profile.md")
if profile.strip():
    print("## Where TUNEPLAY's time goes (headless, recording at 48 kHz, the demo)")
    print()
    print(profile.strip())
    print()

sweep = text("resampler.md")
if sweep.strip():
    print("## The mixer's converter: a sine sweep to 48 kHz")
    print()
    print("Passband ripple and the worst error (images, aliasing, the converter's noise) below the "
          "tone, for tones up to 80 % and 90 % of the input's Nyquist frequency.")
    print()
    print(sweep.strip())
    print()

dos_speed = text("dos_speed.md")
if dos_speed.strip():
    print(dos_speed.strip())
    print()

print("## DCL codec")
print()
print("```")
print(dcl_text.strip())
print("```")
