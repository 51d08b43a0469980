#!/usr/bin/env python3
"""Runs one DOS program in DOSBox, headless under an X server of its own, with keys at given
times, DOSBox's own screenshots, sound and video captures, and the program's exit status.

  dosbox_run.py --file build-dos/bin/BLITTO.COM --file BLITTO.DAT --run BLITTO \\
      --keys 1:space,2:space --screenshot 0.5:start.png --out out.txt

Times are seconds from the moment DOSBox shows the program's name in its title, in DOSBox's
own time, which follows the wall clock only as closely as the host keeps up: leave slack.
The exit status is the program's (its ERRORLEVEL); 124 when the time limit ended the run,
125 when DOSBox could not be run or a capture did not come (one line on standard error).
"""

import argparse
import os
import random
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

TIMED_OUT = 124
FAILED = 125

# Our key names (as the emulated PC's --keys takes them) to X key names; anything else of
# one character is typed as itself.
KEY_NAMES = {
    "space": "space", "enter": "Return", "esc": "Escape", "plus": "plus", "minus": "minus",
    "tab": "Tab", "backspace": "BackSpace", "up": "Up", "down": "Down", "left": "Left",
    "right": "Right", "home": "Home", "end": "End", "pgup": "Prior", "pgdn": "Next",
    "ins": "Insert", "del": "Delete",
}
KEY_NAMES.update({f"f{n}": f"F{n}" for n in range(1, 11)})
CHAR_NAMES = {
    " ": "space", "+": "plus", "-": "minus", ",": "comma", ".": "period", "/": "slash",
    "=": "equal", ";": "semicolon", "'": "apostrophe", "*": "asterisk", "!": "exclam",
    "?": "question", ":": "colon", "_": "underscore", "#": "numbersign",
}


class RunError(Exception):
    pass


class CaptureMissed(RunError):
    """DOSBox took no notice of a capture hotkey: on a busy machine its mapper can miss the
    modifiers. The run is tried again from the start, as for a display that would not open."""


def x_key(name):
    if name in KEY_NAMES:
        return KEY_NAMES[name]
    if len(name) == 1:
        if name.isalnum():
            return name if not name.isupper() else "shift+" + name.lower()
        if name in CHAR_NAMES:
            return CHAR_NAMES[name]
    raise RunError(f"unknown key {name!r}")


def parse_keys(text):
    """'T:KEY,T:KEY' (a comma key as 'T:,'); 'T:KEY/SECONDS' holds the key that long.
    Events of (time, "key" | "keydown" | "keyup", X key name)."""
    keys = []
    for m in re.finditer(r"([0-9]+(?:\.[0-9]+)?):(,|[^,]+)(?:,|$)", text or ""):
        t, name = float(m.group(1)), m.group(2)
        # A '/' of its own (or first) is the key.
        key, slash, held = name.rpartition("/")
        if slash and key:
            try:
                seconds = float(held)
            except ValueError:
                raise RunError(f"cannot read how long {key!r} is held in {text!r}")
            keys.append((t, "keydown", x_key(key)))
            keys.append((t + seconds, "keyup", x_key(key)))
        else:
            keys.append((t, "key", x_key(name)))
    if text and not keys:
        raise RunError(f"cannot read keys {text!r}")
    return sorted(keys)


def parse_timed(text, what):
    time_text, sep, path = text.partition(":")
    try:
        if not sep or not path:
            raise ValueError
        return float(time_text), path
    except ValueError:
        raise RunError(f"{what} {text!r}: want TIME:FILE") from None


def write_conf(path, capture_dir, cycles, audio_rate, sound):
    # A plain VGA, the cards at the toolkit's default settings, fixed cycles (instructions a
    # millisecond on the normal core), no scaling, every frame drawn.
    text = f"""[sdl]
fullscreen=false
output=surface
autolock=false
waitonerror=false
usescancodes=true

[dosbox]
machine=svga_s3
captures={capture_dir}
memsize=16

[render]
frameskip=0
aspect=false
scaler=none

[cpu]
core=normal
cputype=auto
cycles=fixed {cycles}

[mixer]
nosound=false
rate={audio_rate}
blocksize=1024
prebuffer=40

[midi]
mpu401=none
mididevice=none

[sblaster]
sbtype={"sb16" if sound in ("both", "sb") else "none"}
sbbase=220
irq=7
dma=1
hdma=5
sbmixer=true
oplmode=none
oplrate={audio_rate}

[gus]
gus={"true" if sound in ("both", "gus") else "false"}
gusrate={audio_rate}
gusbase=240
gusirq=5
gusdma=3
ultradir=C:\\ULTRASND

[speaker]
pcspeaker=true
pcrate={audio_rate}
tandy=off
disney=false

[joystick]
joysticktype=none

[serial]
serial1=disabled
serial2=disabled
serial3=disabled
serial4=disabled

[dos]
xms=true
ems=false
umb=false
keyboardlayout=auto

[ipx]
ipx=false

[autoexec]
"""
    with open(path, "w") as f:
        f.write(text)


def write_batch(path, before, command, redirect):
    # The status through an ERRORLEVEL chain: "IF ERRORLEVEL n" holds for every status >= n.
    lines = ["@ECHO OFF", *before, command + (" > OUT.TXT" if redirect else "")]
    lines += [f"IF ERRORLEVEL {n} GOTO S{n}" for n in range(255, -1, -1)]
    for n in range(255, -1, -1):
        lines += [f":S{n}", f"ECHO STATUS {n} > STATUS.TXT", "GOTO END"]
    lines += [":END"]
    with open(path, "w", newline="\r\n") as f:
        f.write("\n".join(lines) + "\n")


class Processes:
    """Every process the run starts, each in a group of its own, ended at the end."""

    def __init__(self):
        self.procs = []

    def start(self, args, **kw):
        p = subprocess.Popen(args, start_new_session=True, **kw)
        self.procs.append(p)
        return p

    def end(self, p, grace=2.0):
        if p.poll() is None:
            try:
                os.killpg(p.pid, signal.SIGTERM)
            except ProcessLookupError:
                pass
            try:
                p.wait(grace)
            except subprocess.TimeoutExpired:
                try:
                    os.killpg(p.pid, signal.SIGKILL)
                except ProcessLookupError:
                    pass
                p.wait()

    def end_all(self):
        for p in reversed(self.procs):
            self.end(p)
        self.procs.clear()


def start_xvfb(procs, work):
    """An X server on a display number nobody uses; returns ':N'."""
    rng = random.Random(os.getpid() ^ int(time.time() * 1000))
    for _ in range(20):
        n = rng.randrange(300, 3000)
        if os.path.exists(f"/tmp/.X{n}-lock") or os.path.exists(f"/tmp/.X11-unix/X{n}"):
            continue
        r, w = os.pipe()
        log = open(os.path.join(work, f"xvfb{n}.log"), "w")
        p = procs.start(["Xvfb", f":{n}", "-screen", "0", "800x600x24", "-nolisten", "tcp",
                         "-noreset", "-displayfd", str(w)], pass_fds=(w,), stdout=log,
                        stderr=subprocess.STDOUT)
        os.close(w)
        # The server writes its display number once it takes connections.
        ready = b""
        deadline = time.monotonic() + 10
        os.set_blocking(r, False)
        while time.monotonic() < deadline and p.poll() is None and b"\n" not in ready:
            try:
                chunk = os.read(r, 64)
                if not chunk:
                    break
                ready += chunk
            except BlockingIOError:
                time.sleep(0.01)
        os.close(r)
        if ready.strip() == str(n).encode():
            return f":{n}"
        procs.end(p)
    raise RunError("no X server could be started (Xvfb)")


class Display:
    def __init__(self, name, env):
        self.env = dict(env, DISPLAY=name)

    def xdotool(self, *args, check=True):
        r = subprocess.run(["xdotool", *args], env=self.env, capture_output=True, text=True,
                           timeout=10)
        if check and r.returncode != 0:
            raise RunError(f"xdotool {' '.join(args)}: {r.stderr.strip()}")
        return r.stdout.strip()

    def find_window(self, pid):
        out = self.xdotool("search", "--name", "^DOSBox", check=False)
        ids = out.split()
        return ids[-1] if ids else None

    def hotkey(self, window, modifiers, key):
        # Modifiers held on their own first: DOSBox's mapper must see them down before the
        # key, or the key goes to the program.
        self.xdotool("windowfocus", window, check=False)
        for m in modifiers:
            self.xdotool("keydown", m, check=False)
        time.sleep(0.03)
        self.xdotool("key", key, check=False)
        time.sleep(0.03)
        for m in reversed(modifiers):
            self.xdotool("keyup", m, check=False)

    def title(self, window):
        return self.xdotool("getwindowname", window, check=False)


def run_once(opts, work, procs, env, keys, shots):
    drive = os.path.join(work, "c")
    capture = os.path.join(work, "capture")
    os.makedirs(capture, exist_ok=True)
    conf = os.path.join(work, "dosbox.conf")
    write_conf(conf, capture, opts.cycles, opts.audio_rate, opts.sound)
    for name in ("STATUS.TXT", "OUT.TXT"):
        if os.path.exists(os.path.join(drive, name)):
            os.remove(os.path.join(drive, name))
    for name in os.listdir(capture):
        os.remove(os.path.join(capture, name))

    if opts.window:
        display = Display(os.environ.get("DISPLAY", ":0"), env)
    else:
        display = Display(start_xvfb(procs, work), env)
        # Ctrl+Alt+F5 (DOSBox's video capture) must reach DOSBox, not switch the server's
        # virtual terminal.
        subprocess.run(["setxkbmap", "-option", "srvrkeys:none"], env=display.env,
                       capture_output=True, timeout=10)
    log_path = os.path.join(work, "dosbox.log")
    log = open(log_path, "w")
    start = time.monotonic()
    box = procs.start(["dosbox", "-conf", conf, "-c", f"mount c \"{drive}\"", "-c", "c:",
                       "-c", "CALL RUN.BAT", "-c", "exit"], env=display.env, cwd=work,
                      stdout=log, stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL)

    # What the title names before the program starts: the shell, the commands run before.
    shell_names = {"DOSBOX", "COMMAND"}
    shell_names |= {os.path.splitext(c.split()[0])[0].upper()[:8] for c in opts.before if c.split()}
    program = os.path.splitext(opts.run.split()[0])[0].upper()[:8]
    deadline = start + opts.timeout
    window = None
    # The program has started when DOSBox's title names it.
    while True:
        if box.poll() is not None:
            if os.path.exists(os.path.join(drive, "STATUS.TXT")):
                break  # it ran and ended before its name could be seen
            log.close()
            text = open(log_path).read()
            if "Can't init SDL" in text or "Unable to set" in text or "Couldn't" in text:
                return "retry", text
            raise RunError(f"DOSBox ended before {program} started: {text.strip()[-400:]}")
        if time.monotonic() > deadline:
            raise TimeoutError
        if window is None:
            window = display.find_window(box.pid)
            if window:
                display.xdotool("windowfocus", "--sync", window, check=False)
        else:
            # "Program: NAME" names what runs now; a program the named one starts at once
            # may take its place before the name can be seen.
            m = re.search(r"Program:\s*(\S+)", display.title(window))
            if m and m.group(1).upper() not in shell_names:
                break
        time.sleep(0.005)
    t0 = time.monotonic()

    events = list(keys)
    events += [(t, "shot", path) for t, path in shots]
    if opts.audio:
        events.append((0.0, "audio", None))
    if opts.video:
        events.append((0.0, "video", None))
    events.sort(key=lambda e: (e[0], e[1] != "audio" and e[1] != "video"))
    pending_shots = []
    taken = set()

    def collect(final=False):
        # Each Ctrl+F5 writes the next numbered PNG; they come in order.
        names = sorted(n for n in os.listdir(capture) if n.lower().endswith(".png"))
        for n in names:
            if n in taken or not pending_shots:
                continue
            path = os.path.join(capture, n)
            size = os.path.getsize(path)
            time.sleep(0.02)
            if os.path.getsize(path) != size or size == 0:
                continue
            taken.add(n)
            shutil.copyfile(path, pending_shots.pop(0))

    for t, kind, arg in events:
        while time.monotonic() < t0 + t:
            if box.poll() is not None:
                break
            time.sleep(min(0.002, max(0.0, t0 + t - time.monotonic())))
        if box.poll() is not None:
            break
        if kind == "key":
            display.xdotool("key", "--clearmodifiers", arg, check=False)
        elif kind in ("keydown", "keyup"):
            # A held key: DOSBox's keyboard repeats it as a PC's does, until the key comes up.
            display.xdotool(kind, arg, check=False)
        elif kind == "shot":
            pending_shots.append(arg)
            display.hotkey(window, ["ctrl"], "F5")
        elif kind == "audio":
            display.hotkey(window, ["ctrl"], "F6")
        elif kind == "video":
            display.hotkey(window, ["ctrl", "alt"], "F5")
        collect()

    while box.poll() is None:
        if time.monotonic() > deadline:
            raise TimeoutError
        collect()
        time.sleep(0.01)
    collect(final=True)
    log.close()

    if pending_shots:
        raise CaptureMissed(f"DOSBox wrote no screenshot for {', '.join(pending_shots)} "
                       "(did the program end first?)")
    for want, ext in ((opts.audio, ".wav"), (opts.video, ".avi")):
        if not want:
            continue
        got = sorted(n for n in os.listdir(capture) if n.lower().endswith(ext))
        if not got:
            raise CaptureMissed(f"DOSBox wrote no {ext} capture")
        # DOSBox starts a new video file at each change of video mode: the largest holds
        # the program's own mode.
        got.sort(key=lambda n: -os.path.getsize(os.path.join(capture, n)))
        shutil.copyfile(os.path.join(capture, got[0]), want)

    status_file = os.path.join(drive, "STATUS.TXT")
    if not os.path.exists(status_file):
        raise RunError("the program's status was not written (STATUS.TXT missing)")
    m = re.search(r"STATUS (\d+)", open(status_file, errors="replace").read())
    if not m:
        raise RunError("STATUS.TXT unreadable")
    if opts.out:
        out = os.path.join(drive, "OUT.TXT")
        shutil.copyfile(out, opts.out) if os.path.exists(out) else open(opts.out, "w").close()
    return "done", int(m.group(1))


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0],
                                 formatter_class=argparse.RawDescriptionHelpFormatter,
                                 epilog=__doc__.split("\n\n", 1)[1])
    ap.add_argument("--file", action="append", default=[],
                    help="a file to put on drive C: (repeatable); its name as DOS sees it is "
                    "its base name, or NAME after an '=' (PATH=NAME)")
    ap.add_argument("--run", required=True, help="the DOS command line, e.g. 'TUNEPLAY DEMO.MOD'")
    ap.add_argument("--before", action="append", default=[], metavar="COMMAND",
                    help="a DOS command run before the program (repeatable)")
    ap.add_argument("--keys", default="",
                    help="keys at times: T:KEY,T:KEY (our key names); T:KEY/SECONDS holds one")
    ap.add_argument("--screenshot", action="append", default=[], metavar="T:FILE.png",
                    help="DOSBox's screenshot (Ctrl+F5) at time T (repeatable)")
    ap.add_argument("--audio", metavar="FILE.wav", help="DOSBox's sound capture (Ctrl+F6) "
                    "from the start to the end")
    ap.add_argument("--video", metavar="FILE.avi", help="DOSBox's video capture (Ctrl+Alt+F5) "
                    "from the start to the end (of the video mode that lasted longest)")
    ap.add_argument("--out", metavar="FILE", help="the program's standard output")
    ap.add_argument("--no-redirect", action="store_true",
                    help="leave the program's standard output on the DOS screen")
    ap.add_argument("--cycles", type=int, default=24000,
                    help="fixed instructions a millisecond (default 24000)")
    ap.add_argument("--audio-rate", type=int, default=48000)
    ap.add_argument("--sound", choices=("both", "gus", "sb", "none"), default="both",
                    help="the cards DOSBox has: the wavetable card at 240h (interrupt 5, DMA 3), "
                    "the DMA card at 220h (interrupt 7, DMA 1), both (default) or none")
    ap.add_argument("--timeout", type=float, default=60, help="wall seconds (default 60)")
    ap.add_argument("--window", action="store_true",
                    help="on the current display instead of an X server of its own")
    ap.add_argument("--keep", metavar="DIR", help="keep the work folder's contents in DIR")
    opts = ap.parse_args()

    procs = Processes()

    def stop(sig, _frame):
        procs.end_all()
        sys.exit(128 + sig)

    for sig in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
        signal.signal(sig, stop)

    work = tempfile.mkdtemp(prefix="dosbox_run_")
    try:
        keys = parse_keys(opts.keys)
        shots = [parse_timed(s, "--screenshot") for s in opts.screenshot]
        for _, path in shots:
            if not path.lower().endswith(".png"):
                raise RunError(f"screenshot {path}: want a .png name")
        drive = os.path.join(work, "c")
        os.makedirs(drive)
        for entry in opts.file:
            path, _, name = entry.partition("=")
            if not os.path.isfile(path):
                raise RunError(f"{path}: no such file")
            shutil.copyfile(path, os.path.join(drive, (name or os.path.basename(path)).upper()))
        write_batch(os.path.join(drive, "RUN.BAT"), opts.before, opts.run, not opts.no_redirect)
        env = dict(os.environ, HOME=work, SDL_AUDIODRIVER="dummy")
        env.pop("SDL_VIDEODRIVER", None)
        for attempt in range(4):
            try:
                result, value = run_once(opts, work, procs, env, keys, shots)
            except CaptureMissed as e:
                if attempt == 3:
                    raise
                result, value = "retry", str(e)
                print(f"dosbox_run: {opts.run}: {e}; trying again", file=sys.stderr)
            procs.end_all()
            if result == "done":
                print(f"status {value}")
                return value
            time.sleep(0.3 + attempt * 0.5)
        raise RunError("SDL could not open the display, four times: " + value.strip()[-300:])
    except TimeoutError:
        print(f"dosbox_run: {opts.run}: still running after {opts.timeout:g} s; stopped",
              file=sys.stderr)
        return TIMED_OUT
    except RunError as e:
        print(f"dosbox_run: {opts.run}: {e}", file=sys.stderr)
        return FAILED
    except (OSError, subprocess.SubprocessError) as e:
        print(f"dosbox_run: {opts.run}: {e}", file=sys.stderr)
        return FAILED
    finally:
        procs.end_all()
        if opts.keep:
            shutil.copytree(work, opts.keep, dirs_exist_ok=True)
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
