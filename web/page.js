// The page: the program picker, the canvas, the keys and mouse, the sound, the buttons and the
// console under the picture. One run at a time, each in a fresh instance of its module (the
// programs keep their state in globals, as on DOS). window.toolkit is the page's own interface,
// which the browser tests use as well.
"use strict";

// The programs, with what each shows, the keys it takes and its arguments: programs.js, made
// from the programs' own guides when the page is built, or a page of one's own's
// (modex_add_web_page), which names its files too.
const PROGRAMS = window.TOOLKIT_PAGE?.programs ?? [];

// The files the programs read, in their DOS folder.
const ASSETS = window.TOOLKIT_PAGE?.assets ??
  { "DEMO.CMOD": "assets/demo.cmod", "BLITTO.DAT": "assets/BLITTO.DAT" };
const DOS_FOLDER = "/dos";

// The window's modifier bits (SDL's KMOD_*).
function modifiersOf(e) {
  let m = 0;
  if (e.shiftKey) m |= 0x0001;
  if (e.ctrlKey) m |= 0x0040;
  if (e.altKey) m |= 0x0100;
  if (e.getModifierState && e.getModifierState("NumLock")) m |= 0x1000;
  if (e.getModifierState && e.getModifierState("CapsLock")) m |= 0x2000;
  return m;
}

// Input kinds as the front end takes them (host/frontends/web_front_end.cpp).
const INPUT = { key: 1, moveTo: 2, moveBy: 3, press: 4, release: 5, pageButton: 6, keyUp: 7 };

const $ = (id) => document.getElementById(id);

// The sound: Web Audio at the machine's output rate. The run hands over the mixer's output in
// blocks and is paced by how much of it waits to be heard (queuedMs: it keeps about 60 ms ahead).
// An audio worklet plays it on the audio thread, where a long slice of emulation on this thread
// cannot starve it; a browser without audio worklets gets a ScriptProcessor on this thread. Starts
// with the first click or key, as browsers require. Each run's sound starts with reset() and ends
// with end(); running dry in between counts as an underrun.
class Sound {
  constructor(context) {
    this.context = context;
    this.rate = context.sampleRate;
    this.underruns = 0;
    this.dryFrames = 0; // the silence they left
    this.peak = 0;      // the largest magnitude heard in this run
    this.fed = false;   // the run has handed over sound
  }
  running() { return this.context.state === "running"; }
}

// The worklet (sound_worklet.js) holds the queue; what it has played is known from its reports,
// carried forward by the audio clock until the next one comes.
class WorkletSound extends Sound {
  constructor(context) {
    super(context);
    this.node = new AudioWorkletNode(context, "toolkit-sound",
                                     { numberOfInputs: 0, numberOfOutputs: 1, outputChannelCount: [2] });
    this.node.port.onmessage = (e) => this.heard(e.data);
    this.node.connect(context.destination);
    this.run = 0;
    this.reset();
  }
  reset() {
    this.run++;
    this.fed = false;
    this.underruns = this.dryFrames = 0;
    this.peak = 0;
    this.posted = 0;
    this.played = { frames: 0, at: this.clock() };
    this.node.port.postMessage({ run: this.run });
  }
  end() { this.node.port.postMessage({ run: this.run, end: true }); }
  queue(samples) {
    this.fed = true;
    // Not playing (not started yet, or the tab is hidden): nothing piles up for later.
    if (!this.running()) return;
    const now = this.clock();
    // All that was posted has been heard: this block is heard from now on.
    if (this.playedBy(now) >= this.posted) this.played = { frames: this.posted, at: now };
    this.posted += samples.length / 2;
    this.node.port.postMessage({ run: this.run, samples }, [samples.buffer]);  // empties `samples`
  }
  queuedMs() {
    if (!this.running()) return -1;
    return ((this.posted - this.playedBy(this.clock())) * 1000) / this.rate;
  }
  clock() { return Math.round(this.context.currentTime * this.rate); }
  playedBy(frame) {
    return Math.min(this.posted, this.played.frames + Math.max(0, frame - this.played.at));
  }
  heard(report) {
    if (report.run !== this.run) return;
    this.underruns = report.underruns;
    this.dryFrames = report.dry;
    this.peak = report.peak;
    if (report.frame >= this.played.at) this.played = { frames: report.played, at: report.frame };
  }
}

// The fallback: the queue on this thread, played by a ScriptProcessor.
class ScriptProcessorSound extends Sound {
  constructor(context) {
    super(context);
    this.waiting = new SampleQueue();
    this.feeding = false;
    this.node = context.createScriptProcessor(1024, 0, 2);
    this.node.onaudioprocess = (e) => this.play(e.outputBuffer);
    this.node.connect(context.destination);
  }
  reset() {
    this.waiting.clear();
    this.fed = this.feeding = false;
    this.underruns = this.dryFrames = 0;
    this.peak = 0;
  }
  end() { this.feeding = false; }
  queue(samples) {
    this.waiting.push(samples);
    this.fed = this.feeding = true;
    // Not playing (not started yet, or the tab is hidden): only the newest bit is kept.
    if (!this.running()) this.waiting.trim(this.rate / 10);
  }
  queuedMs() { return this.running() ? (this.waiting.frames * 1000) / this.rate : -1; }
  play(buffer) {
    const left = buffer.getChannelData(0);
    const filled = this.waiting.pull(left, buffer.getChannelData(1));
    if (filled < left.length && this.feeding) {
      this.underruns++;
      this.dryFrames += left.length - filled;
    }
    this.peak = this.waiting.peak;
  }
}

// The sound for a context: the worklet's when the browser has audio worklets (it gives them only
// to pages from https or this computer), else the fallback, with the reason.
async function openSound(context) {
  if (!context.audioWorklet) {
    const problem = "This browser gives the page no audio worklets (only pages from https or from " +
                    "this computer get them): the sound is played beside the programs and may stutter.";
    return { sound: new ScriptProcessorSound(context), problem };
  }
  await context.audioWorklet.addModule("sound_queue.js");
  await context.audioWorklet.addModule("sound_worklet.js");
  return { sound: new WorkletSound(context), problem: null };
}

const LITTLE_ENDIAN = new Uint8Array(new Uint32Array([1]).buffer)[0] === 1;

// What one run shows: the frames on the canvas (integer-scaled, 4:3), and what the run asks of
// the page. The canvas holds the frame at its own size and the browser scales it (pixelated):
// scaling it in the canvas costs the main thread as much again as the frame. A frame is drawn
// once per display refresh, the last one handed over; the run hands over only a frame that
// differs from the one before (a text screen stays the same for seconds).
class Screen {
  constructor(canvas) {
    this.canvas = canvas;
    this.context = canvas.getContext("2d", { alpha: false });
    this.image = null;
    this.latest = null;   // the last frame handed over, as the run's RGB
    this.changed = false; // it is not on the canvas yet
    this.pending = false;
    this.framesShown = 0; // frames handed over
    this.framesDrawn = 0; // frames put on the canvas
  }
  show(rgb, width, height) {
    this.framesShown++;
    if (!this.image || this.image.width !== width || this.image.height !== height) {
      this.image = this.context.createImageData(width, height);
      this.pixels = new Uint32Array(this.image.data.buffer);
      this.latest = new Uint8Array(rgb.length);
      this.resize(width, height);
    }
    this.latest.set(rgb);
    this.changed = true;
    if (!this.pending) {
      this.pending = true;
      requestAnimationFrame(() => this.draw());
    }
  }
  resize(width, height) {
    const room = Math.max(320, this.canvas.parentElement.clientWidth);
    const roomDown = Math.max(240, window.innerHeight - 220);
    const scale = Math.max(1, Math.floor(Math.min(room / width, roomDown / (height * 1.2))));
    this.canvas.width = width;
    this.canvas.height = height;
    this.canvas.style.width = width * scale + "px";
    this.canvas.style.height = Math.round(height * 1.2 * scale) + "px";
  }
  draw() {
    this.pending = false;
    if (!this.changed) return;
    this.changed = false;
    const rgb = this.latest;
    if (LITTLE_ENDIAN) {
      // RGBA in memory order, a pixel a store.
      const pixels = this.pixels;
      for (let i = 0, j = 0; j < pixels.length; i += 3, j++) {
        pixels[j] = 0xff000000 | (rgb[i + 2] << 16) | (rgb[i + 1] << 8) | rgb[i];
      }
    } else {
      const data = this.image.data;
      for (let i = 0, j = 0; j < data.length; i += 3, j += 4) {
        data[j] = rgb[i];
        data[j + 1] = rgb[i + 1];
        data[j + 2] = rgb[i + 2];
        data[j + 3] = 255;
      }
    }
    this.context.putImageData(this.image, 0, 0);
    this.framesDrawn++;
  }
  // The VGA pixel under a point of the canvas, and VGA pixels per canvas pixel.
  pixelAt(e) {
    const r = this.canvas.getBoundingClientRect();
    const w = this.image?.width || 320, h = this.image?.height || 200;
    const x = Math.min(w - 1, Math.max(0, Math.floor(((e.clientX - r.left) * w) / r.width)));
    const y = Math.min(h - 1, Math.max(0, Math.floor(((e.clientY - r.top) * h) / r.height)));
    return [x, y];
  }
  scale() {
    const r = this.canvas.getBoundingClientRect();
    return [(this.image?.width || 320) / r.width, (this.image?.height || 200) / r.height];
  }
}

const toolkit = {
  running: null,       // the run in progress: { name, module, done, stop }
  audio: null,         // the AudioContext
  sound: null,         // what plays into it, once ready (soundReady)
  soundReady: null,
  screen: null,
  inputs: [],
  mouseWanted: false,
  mouseAbsolute: false, // the browser refused pointer lock: the arrow follows the pointer
  hostButtons: 0,       // buttons whose press took the mouse: their releases are the page's
  mickeys: [0, 0],
  heldKeys: new Set(),  // rows of the keys held down in the running program
  files: new Map(),     // files offered for download, by name
  factories: {},
  compiled: {},         // each module's WebAssembly, compiled once

  // Loads a module's script once; its factory makes a fresh instance for each run.
  factory(module) {
    if (!this.factories[module]) {
      this.factories[module] = new Promise((resolve, reject) => {
        const script = document.createElement("script");
        script.src = module + ".js";
        script.onload = () => resolve(window["create_" + module]);
        script.onerror = () => reject(new Error("cannot load " + module + ".js"));
        document.head.appendChild(script);
      });
    }
    return this.factories[module];
  },

  // Fetches and compiles a module's WebAssembly once, as it arrives; each run instantiates it.
  // A server that does not call it application/wasm gets it compiled after it has arrived.
  wasm(module) {
    if (!this.compiled[module]) {
      const url = module + ".wasm";
      const whole = async () => {
        const response = await fetch(url);
        if (!response.ok) throw new Error("cannot load " + url);
        return WebAssembly.compile(await response.arrayBuffer());
      };
      this.compiled[module] = WebAssembly.compileStreaming
        ? WebAssembly.compileStreaming(fetch(url)).catch(whole)
        : whole();
    }
    return this.compiled[module];
  },

  async assets() {
    if (!this.assetBytes) {
      this.assetBytes = (async () => {
        const out = {};
        for (const [name, url] of Object.entries(ASSETS)) {
          const response = await fetch(url);
          if (!response.ok) throw new Error("cannot load " + url);
          out[name] = new Uint8Array(await response.arrayBuffer());
        }
        return out;
      })();
    }
    return this.assetBytes;
  },

  // Runs `name` with `args` (host options, then the program's own); `files` are put in its DOS
  // folder beside the assets. Resolves when the run ends with { status, output, fs }.
  async run(name, args = [], files = {}) {
    await this.stop();
    const program = PROGRAMS.find((p) => p.name === name);
    const module = program ? program.module : "modex";
    const output = [];
    const print = (line) => {
      output.push(line);
      const console = $("console");
      console.textContent += line + "\n";
      console.scrollTop = console.scrollHeight;
    };
    const run = { name, module, output, stopAsked: false };
    let finish;
    run.done = new Promise((resolve) => (finish = resolve));
    this.running = run;
    this.heldKeys.clear();
    this.inputs = [];
    this.mouseWanted = false;
    this.screen.framesShown = 0;
    // The module and the files load, and the WebAssembly compiles, while the sound gets ready.
    const factory = this.factory(module);
    const wasm = this.wasm(module);
    const assets = this.assets();
    factory.catch(() => {});
    wasm.catch(() => {});
    assets.catch(() => {});
    await this.soundReady;
    if (this.sound) this.sound.reset();
    $("console").textContent = "";
    setStatus(name + " is running");
    setButtons(true);

    const page = {
      showFrame: (rgb, w, h) => this.screen.show(rgb, w, h),
      queueSound: (samples) => this.sound && this.sound.queue(samples),
      soundQueuedMs: () => (this.sound ? this.sound.queuedMs() : -1),
      hidden: () => document.hidden,
      stopAsked: () => run.stopAsked,
      setMouseWanted: (wanted) => {
        this.mouseWanted = wanted;
        if (!wanted && document.pointerLockElement) document.exitPointerLock();
      },
      say: (text) => {
        setStatus(text);
        this.offerFiles(run.fs);
      },
      nextInput: () => this.inputs.shift(),
    };
    const compiled = await wasm;
    const made = (await factory)({
      page,
      print,
      printErr: print,
      noInitialRun: true,
      instantiateWasm: (imports, receive) => {
        WebAssembly.instantiate(compiled, imports).then(
          (instance) => receive(instance), (e) => finish("failed: " + (e.message || e)));
        return {};
      },
      onExit: (status) => finish(status),
      onAbort: (what) => finish("aborted: " + what),
    });
    // An instance that could not be made has ended the run.
    const instance = await Promise.race([made, run.done.then(() => null)]);
    const fs = instance?.FS;
    run.fs = fs;
    if (instance) {
      fs.mkdir(DOS_FOLDER);
      for (const [file, bytes] of Object.entries({ ...(await assets), ...files }))
        fs.writeFile(DOS_FOLDER + "/" + file, bytes);
      fs.chdir(DOS_FOLDER);
      try {
        // A module of several programs picks one by its first argument; one alone takes its own.
        instance.callMain(program?.alone ? args : [name, ...args]);
      } catch (e) {
        // A run that ends at once ends through exit(), which reaches onExit first.
        if (!(e && e.name === "ExitStatus")) finish("failed: " + e);
      }
    }
    const status = await run.done;
    if (this.sound) this.sound.end();
    if (this.running === run) this.running = null;
    if (document.pointerLockElement) document.exitPointerLock();
    const dry = this.sound ? this.sound.underruns : 0;
    const dryMs = dry && Math.round((this.sound.dryFrames * 1000) / this.sound.rate);
    setStatus(name + " ended (status " + status + ")" +
              (dry ? `; the sound ran dry ${dry} times, ${dryMs} ms in all` : ""));
    setButtons(false);
    this.offerFiles(fs);
    return { status, output: output.join("\n"), fs };
  },

  async stop() {
    const run = this.running;
    if (!run) return;
    run.stopAsked = true;
    await run.done;
  },

  input(kind, a = 0, b = 0, c = 0) {
    if (this.running) this.inputs.push([kind, a, b, c]);
  },

  // Offers the captures a run saved (screenshots, sound recordings, input scripts) for download.
  offerFiles(fs) {
    if (!fs) return;
    for (const name of fs.readdir(".")) {
      if (!/\.(png|wav|txt)$/i.test(name) || this.files.has(name)) continue;
      const bytes = fs.readFile(name);
      const type = { png: "image/png", wav: "audio/wav", txt: "text/plain" }[name.slice(-3).toLowerCase()];
      const link = document.createElement("a");
      link.href = URL.createObjectURL(new Blob([bytes], { type }));
      link.download = name;
      link.textContent = name;
      $("downloads").appendChild(link);
      this.files.set(name, link);
    }
  },
};
window.toolkit = toolkit;

function tellProblem(text) {
  const problem = $("problem");
  problem.textContent = (problem.textContent + " " + text).trim();
  problem.hidden = false;
}

function setStatus(text) {
  $("status").textContent = text;
}

function setButtons(running) {
  $("stop").disabled = !running;
  $("screenshot").disabled = !running;
  $("record").disabled = !running;
  $("input").disabled = !running;
  for (const b of document.querySelectorAll("nav button"))
    b.classList.toggle("running", running && b.dataset.name === toolkit.running?.name);
}

function startSound() {
  if (toolkit.audio && toolkit.audio.state === "suspended" && !document.hidden) toolkit.audio.resume();
}

function wireInput() {
  const canvas = $("canvas");
  document.addEventListener("keydown", (e) => {
    startSound();
    if (!toolkit.running || e.target.tagName === "BUTTON") return;
    // The row of the host's key table (page_keys.js, made from it when the page is built).
    const row = KEY_ROWS[e.code];
    if (row === undefined) return;
    e.preventDefault();
    toolkit.heldKeys.add(row);
    toolkit.input(INPUT.key, row, modifiersOf(e));
  });
  // A key comes up where it went down; one released in another window comes up on leaving.
  document.addEventListener("keyup", (e) => {
    const row = KEY_ROWS[e.code];
    if (row === undefined || !toolkit.heldKeys.delete(row)) return;
    e.preventDefault();
    toolkit.input(INPUT.keyUp, row);
  });
  window.addEventListener("blur", () => {
    for (const row of toolkit.heldKeys) toolkit.input(INPUT.keyUp, row);
    toolkit.heldKeys.clear();
  });
  document.addEventListener("click", startSound);
  canvas.addEventListener("contextmenu", (e) => e.preventDefault());
  canvas.addEventListener("mousedown", (e) => {
    canvas.focus();
    const button = [0, 2, 1][e.button];  // DOM: left, middle, right
    if (button === undefined || !toolkit.running) return;
    e.preventDefault();
    const captured = document.pointerLockElement === canvas || toolkit.mouseAbsolute;
    if (!captured && toolkit.mouseWanted) {
      // The click that takes the mouse is the page's: the arrow jumps to where it was, and
      // neither the press nor its release reaches the program.
      const [x, y] = toolkit.screen.pixelAt(e);
      toolkit.input(INPUT.moveTo, x, y);
      toolkit.hostButtons |= 1 << button;
      toolkit.mickeys = [0, 0];
      const asked = canvas.requestPointerLock();
      if (asked && asked.catch) asked.catch(() => (toolkit.mouseAbsolute = true));
      return;
    }
    if (captured) toolkit.input(INPUT.press, button);
  });
  document.addEventListener("mouseup", (e) => {
    const button = [0, 2, 1][e.button];
    if (button === undefined) return;
    if (toolkit.hostButtons & (1 << button)) {
      toolkit.hostButtons &= ~(1 << button);
      return;
    }
    if (document.pointerLockElement === canvas || toolkit.mouseAbsolute)
      toolkit.input(INPUT.release, button);
  });
  document.addEventListener("mousemove", (e) => {
    if (!toolkit.running) return;
    if (document.pointerLockElement === canvas) {
      // One mickey per VGA pixel of movement, as in the window.
      const [sx, sy] = toolkit.screen.scale();
      toolkit.mickeys[0] += e.movementX * sx;
      toolkit.mickeys[1] += e.movementY * sy;
      const dx = Math.trunc(toolkit.mickeys[0]), dy = Math.trunc(toolkit.mickeys[1]);
      if (dx === 0 && dy === 0) return;
      toolkit.mickeys[0] -= dx;
      toolkit.mickeys[1] -= dy;
      toolkit.input(INPUT.moveBy, dx, dy);
    } else if (toolkit.mouseAbsolute && e.target === canvas) {
      const [x, y] = toolkit.screen.pixelAt(e);
      toolkit.input(INPUT.moveTo, x, y);
    }
  });
  document.addEventListener("visibilitychange", () => {
    if (!toolkit.sound) return;
    if (document.hidden) toolkit.audio.suspend();
    else if (toolkit.sound.fed) toolkit.audio.resume();
  });
}

function wireDrop() {
  const hint = $("drop-hint");
  document.addEventListener("dragover", (e) => {
    e.preventDefault();
    hint.hidden = false;
  });
  document.addEventListener("dragleave", (e) => {
    if (!e.relatedTarget) hint.hidden = true;
  });
  document.addEventListener("drop", async (e) => {
    e.preventDefault();
    hint.hidden = true;
    const file = e.dataTransfer.files[0];
    if (!file) return;
    // Refused before it is read: a file of gigabytes cannot be read whole, nor held.
    const problem = droppedProblem(file.name, file.size);
    if (problem) {
      setStatus(problem);
      return;
    }
    let bytes;
    try {
      bytes = new Uint8Array(await file.arrayBuffer());
    } catch (err) {
      setStatus(file.name + ": could not be read (" + err.message + ")");
      return;
    }
    await playDropped(file.name, bytes);
  });
}

// The largest files a module can be: a MOD of 8 channels with 64 patterns and 31 samples of
// 65534 bytes after its 1084-byte header; a compressed module of that MOD with every byte a
// coded literal (14 bits), after the stream's 2 header bytes and its 4-byte length, with the
// 16-bit end code.
const LARGEST_MOD = 1084 + 64 * 8 * 256 + 31 * 65534;
const LARGEST_CMOD = 4 + 2 + Math.ceil((LARGEST_MOD * 14 + 16) / 8);

// Why a dropped file cannot play, from its name and size, or "" when it may.
function droppedProblem(name, size) {
  const compressed = /\.cmod$/i.test(name);
  if (!compressed && !/\.mod$/i.test(name)) return name + ": not a module (a .mod or .cmod file plays)";
  const largest = compressed ? LARGEST_CMOD : LARGEST_MOD;
  if (size <= largest) return "";
  return name + ": " + size + " bytes, larger than a " + (compressed ? "compressed module" : "MOD") +
    " can be (" + largest + " bytes)";
}

// A dropped module: a compressed one plays as it is, a plain MOD is packed by modpack first.
async function playDropped(name, bytes) {
  const problem = droppedProblem(name, bytes.length);
  if (problem) {
    setStatus(problem);
    return null;
  }
  if (/\.cmod$/i.test(name)) return toolkit.run("tuneplay", ["SONG.CMOD"], { "SONG.CMOD": bytes });
  setStatus("packing " + name);
  const packed = await toolkit.run("modpack", ["--keep", "SONG.MOD", "SONG.CMOD"], { "SONG.MOD": bytes });
  if (packed.status !== 0) {
    setStatus(name + ": modpack could not pack it (status " + packed.status + ")");
    return packed;
  }
  const cmod = packed.fs.readFile(DOS_FOLDER + "/SONG.CMOD");
  return toolkit.run("tuneplay", ["SONG.CMOD"], { "SONG.CMOD": cmod });
}
toolkit.playDropped = playDropped;

function buildPicker() {
  const list = $("programs");
  for (const p of PROGRAMS) {
    const item = document.createElement("li");
    const button = document.createElement("button");
    button.dataset.name = p.name;
    button.innerHTML = '<span class="name"></span><span class="what"></span><span class="keys"></span>';
    button.querySelector(".name").textContent = p.name;
    button.querySelector(".what").textContent = p.what;
    button.querySelector(".keys").textContent = "Keys: " + p.keys;
    button.addEventListener("click", () => {
      startSound();
      toolkit.run(p.name, p.args);
      $("canvas").focus();
    });
    item.appendChild(button);
    list.appendChild(item);
  }
}

function init() {
  if (typeof WebAssembly !== "object") {
    tellProblem("This browser has no WebAssembly: the programs cannot run here.");
  }
  toolkit.screen = new Screen($("canvas"));
  const noSound = "This browser gives the page no Web Audio: the programs run without sound.";
  try {
    const Context = window.AudioContext || window.webkitAudioContext;
    toolkit.audio = new Context({ sampleRate: 48000 });
    toolkit.soundReady = openSound(toolkit.audio).then(
      ({ sound, problem }) => {
        toolkit.sound = sound;
        if (problem) tellProblem(problem);
      },
      (e) => tellProblem(noSound + " (" + (e.message || e) + ")"));
  } catch (e) {
    tellProblem(noSound);
  }
  if (typeof WebAssembly !== "object") return;
  buildPicker();
  wireInput();
  wireDrop();
  $("stop").addEventListener("click", () => toolkit.stop());
  $("screenshot").addEventListener("click", () => toolkit.input(INPUT.pageButton, 0));
  $("record").addEventListener("click", () => toolkit.input(INPUT.pageButton, 1));
  $("input").addEventListener("click", () => toolkit.input(INPUT.pageButton, 2));
}

init();
