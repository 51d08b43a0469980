// The page in headless Chromium, against the native programs: the same frames at the same
// virtual times, the same sound (but for a last bit in rare samples), keys and mouse reaching a
// program, a dropped MOD playing, a file too large for a module refused.
//
//   TOOLKIT_WEB_PAGE   the built page (build-web/page)
//   TOOLKIT_NATIVE_BIN the native programs (build/bin)
//   TOOLKIT_ASSETS     the native build's assets (build/assets)
//
// A missing prerequisite (the page not built, no Chromium, no npm packages) skips the whole file
// (status 77) unless TOOLKIT_REQUIRE_ALL_TESTS=1; TOOLKIT_WEB_TESTS=0 skips it always.
import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { loadPuppeteer, openPage, pixels as pixelsOf, runInPage as runInPageOf, skipOrFail } from "./browser.mjs";

const pageDir = process.env.TOOLKIT_WEB_PAGE;
const nativeBin = process.env.TOOLKIT_NATIVE_BIN;
const assets = process.env.TOOLKIT_ASSETS;
if (process.env.TOOLKIT_WEB_TESTS === "0") skipOrFail("");
if (!pageDir || !fs.existsSync(path.join(pageDir, "modex.wasm")))
  skipOrFail(`the page is not built (scripts/build.sh web)`);
const puppeteer = await loadPuppeteer();
const work = fs.mkdtempSync(path.join(os.tmpdir(), "toolkit-web-"));

let opened;
let page;

before(async () => {
  for (const [name, value] of Object.entries({ pageDir, nativeBin, assets }))
    assert.ok(value && fs.existsSync(value), `${name} is not set to an existing folder`);
  opened = await openPage(puppeteer, pageDir);
  page = opened.page;
  page.on("pageerror", (e) => console.error("page error:", e.message));
});

after(async () => {
  await opened?.close();
  fs.rmSync(work, { recursive: true, force: true });
});

const runInPage = (name, args, want = [], files = {}) =>
  runInPageOf(page, name, args, want, files);
const pixels = (pngBase64) => pixelsOf(page, pngBase64);

// Runs a native program in the work folder; a time limit ends a run with status 124.
function native(program, args, status = 0) {
  const r = spawnSync(path.join(nativeBin, program), args, { cwd: work, encoding: "latin1" });
  assert.equal(r.status, status, `native ${program} ended with ${r.status}: ${r.stderr}`);
}

// The data of a PNG file's pHYs chunks (the pixel aspect), in hex.
function aspectChunks(bytes) {
  const found = [];
  for (let at = 8; at + 12 <= bytes.length; ) {
    const length = bytes.readUInt32BE(at);
    if (bytes.toString("latin1", at + 4, at + 8) === "pHYs")
      found.push(bytes.subarray(at + 8, at + 8 + length).toString("hex"));
    at += 12 + length;
  }
  return found;
}

async function assertSameFrame(nativePng, webPngBase64, what) {
  assert.ok(webPngBase64, `${what}: the page wrote no screenshot`);
  const nativeBytes = fs.readFileSync(nativePng);
  assert.deepEqual(aspectChunks(Buffer.from(webPngBase64, "base64")), aspectChunks(nativeBytes),
                   `${what}: the pixel aspect`);
  const a = await pixels(nativeBytes.toString("base64"));
  const b = await pixels(webPngBase64);
  assert.deepEqual([b.width, b.height], [a.width, a.height], `${what}: frame size`);
  let differing = 0;
  for (let i = 0; i < a.data.length; i += 4) {
    if (a.data[i] !== b.data[i] || a.data[i + 1] !== b.data[i + 1] || a.data[i + 2] !== b.data[i + 2])
      differing++;
  }
  assert.equal(differing, 0, `${what}: ${differing} pixels differ from the native frame`);
}

// Scripted runs at fixed virtual times: native headless with pictures throughout (the way the
// page renders), the page as fast as it can.
const FRAME_CASES = [
  { program: "scroll640", keys: "1:plus,3:esc", shots: ["0.5", "2"], args: [] },
  { program: "palfade", keys: "2:space,4:space,6:space,7:space,8:space,10.5:space", shots: ["1", "3.9", "7.5"], args: [] },
  { program: "shapes", keys: "0.3:space,0.6:space,0.9:space,1.2:space,1.5:space,1.8:space,2.4:space", shots: ["0.45", "1.45", "2.2"], args: [] },
  { program: "blitto", keys: "1:space,2:space,3:space,6:space,8:space,10:space", shots: ["0.5", "5", "9"], args: [] },
];

for (const c of FRAME_CASES) {
  test(`${c.program}: frames identical to the native headless screenshots`, async () => {
    const shotArgs = (prefix) => c.shots.flatMap((t) => ["--screenshot", `${t}:${prefix}${c.program}-${t}.png`]);
    native(c.program, ["--headless", "--dir", assets, "--keys", c.keys, "--max-time", "15",
                       "--record-video", "/dev/null", ...shotArgs("native-"), ...c.args]);
    const names = c.shots.map((t) => `web-${c.program}-${t}.png`);
    const r = await runInPage(c.program, ["--fast", "--keys", c.keys, "--max-time", "15", ...shotArgs("web-"), ...c.args], names);
    assert.equal(r.status, 0, `the page's run ended with ${r.status}: ${r.output}`);
    for (const t of c.shots)
      await assertSameFrame(path.join(work, `native-${c.program}-${t}.png`), r.files[`web-${c.program}-${t}.png`], `${c.program} at ${t} s`);
  });
}

// 16-bit samples of a WAV file (the recorder's canonical 44-byte header).
function samples(bytes) {
  assert.equal(bytes.toString("latin1", 0, 4), "RIFF");
  assert.equal(bytes.toString("latin1", 36, 40), "data");
  return new Int16Array(bytes.buffer.slice(bytes.byteOffset + 44, bytes.byteOffset + bytes.length));
}

// The bound: the page's samples may differ from the native ones by 1 in the last bit of 16, in at
// most 1 of 2000. Both builds run the same mixer and resampler code (the resampler's SSE engine;
// in the page over WebAssembly SIMD) without fused multiply-adds; what differs is the C library
// whose sin, cos and exp design the resampler's filter (glibc natively, the page's own in the
// browser), and a last-bit difference in a coefficient rounds a rare output sample the other way.
// Measured: 280 of 960 008 samples, each by 1.
const kMaxDifferingSamples = 480;
const kMaxSampleDifference = 1;

test("options the page cannot offer are refused with one line, and --help says so", async () => {
  const cases = [
    { args: ["--dump-state", "1:STATE"], status: 2,
      line: "SCROLL640: --dump-state: the page writes no state dumps" },
    { args: ["--trace-ports", "3c8-3c9:trace.txt"], status: 2,
      line: "SCROLL640: --trace-ports: the page writes no port traces" },
    { args: ["--fast", "--record-audio", "web.flac"], status: 2,
      line: "SCROLL640: --record-audio: cannot write 'web.flac': this build records WAV only" },
  ];
  for (const c of cases) {
    const r = await runInPage("scroll640", c.args);
    assert.equal(r.status, c.status, `${c.args.join(" ")}: ${r.output}`);
    assert.ok(r.output.split("\n").includes(c.line), `${c.args.join(" ")}: ${r.output}`);
  }
  const help = await runInPage("scroll640", ["--help"]);
  for (const option of ["--dump-state", "--trace-ports"])
    assert.match(help.output, new RegExp(`^ *${option} .*\\(not in the page\\)$`, "m"), option);
});

test("the page is handed only the frames that changed, and its canvas shows the last one", async () => {
  // scrstate's screen stays still until a key: of the 210 frames of 3 s, two pictures.
  const r = await runInPage("scrstate", ["--fast", "--max-time", "3", "--screenshot", "exit:web-still.png"], ["web-still.png"]);
  assert.equal(r.status, 124, `the page's run: ${r.output}`);
  const { shown, width, height, data } = await page.evaluate(async () => {
    // The last frame handed over is drawn at the next display refresh.
    await new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0)));
    const s = window.toolkit.screen;
    const c = s.canvas;
    const image = c.getContext("2d", { alpha: false }).getImageData(0, 0, c.width, c.height);
    return { shown: s.framesShown, width: c.width, height: c.height, data: Array.from(image.data) };
  });
  assert.ok(shown >= 2 && shown <= 10, `${shown} frames handed to the page`);
  const still = await pixels(r.files["web-still.png"]);
  assert.deepEqual([width, height], [still.width, still.height], "the canvas's size");
  let differing = 0;
  for (let i = 0; i < data.length; i += 4) {
    if (data[i] !== still.data[i] || data[i + 1] !== still.data[i + 1] || data[i + 2] !== still.data[i + 2]) differing++;
  }
  assert.equal(differing, 0, `${differing} pixels of the canvas differ from the run's last frame`);
});

test("tuneplay: the first 10 s of the demo give the native build's samples", async () => {
  native("tuneplay", ["--headless", "--dir", assets, "--max-time", "10", "--record-audio", "native.wav", "demo.cmod"], 124);
  const r = await runInPage("tuneplay", ["--fast", "--max-time", "10", "--record-audio", "web.wav", "DEMO.CMOD"], ["web.wav"]);
  assert.equal(r.status, 124, `the page's run: ${r.output}`);
  assert.ok(r.files["web.wav"], `the page wrote no recording: ${r.output}`);
  const a = samples(fs.readFileSync(path.join(work, "native.wav")));
  const b = samples(Buffer.from(r.files["web.wav"], "base64"));
  assert.ok(a.length > 900000, `the native recording has only ${a.length} samples`);
  assert.equal(b.length, a.length, "sample count");
  let differing = 0;
  let largest = 0;
  for (let i = 0; i < a.length; i++) {
    const d = Math.abs(a[i] - b[i]);
    if (d) differing++;
    largest = Math.max(largest, d);
  }
  const what = `${differing} of ${a.length} samples differ, by up to ${largest}`;
  console.log(`tuneplay: ${what}`);
  assert.ok(largest <= kMaxSampleDifference && differing <= kMaxDifferingSamples, what);
});

test("mousedemo: the page's mouse and keys reach the program", async () => {
  // The arrow where the capturing click was, as after the same move in a native run; the right
  // button puts it in the middle; then a key ends the program.
  const script = path.join(work, "mouse.script");
  fs.writeFileSync(script, "0.5 mouse move 40 30\n1.0 mouse press right\n1.1 mouse release right\n2 key space\n");
  native("mousedemo", ["--headless", "--script", script, "--screenshot", "0.8:native-moved.png",
                       "--screenshot", "1.5:native-centred.png"]);

  const done = page.evaluate(() => window.toolkit.run("mousedemo", []).then((r) => r.status));
  await page.waitForFunction(() => window.toolkit.mouseWanted, { timeout: 20000 });
  const box = await (await page.$("#canvas")).boundingBox();
  const at = (x, y) => [box.x + ((x + 0.5) * box.width) / 320, box.y + ((y + 0.5) * box.height) / 200];
  const shoot = async (name) => {
    const before = await page.evaluate(() => window.toolkit.files.size);
    // A click, not a pointer event: while the canvas has the pointer locked, every mouse event
    // goes to it.
    await page.$eval("#screenshot", (b) => b.click());
    await page.waitForFunction((n) => window.toolkit.files.size > n, { timeout: 10000 }, before);
    return page.evaluate(async (n) => {
      const link = [...window.toolkit.files.values()].pop();
      const bytes = new Uint8Array(await (await fetch(link.href)).arrayBuffer());
      let s = "";
      for (let i = 0; i < bytes.length; i += 0x8000) s += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
      return btoa(s);
    }, name);
  };
  await page.mouse.click(...at(40, 30));
  await new Promise((r) => setTimeout(r, 500));
  const movedShot = await shoot("moved");
  await assertSameFrame(path.join(work, "native-moved.png"), movedShot, "after the capturing click");
  // Press and release at once: the program, which polls the buttons, still sees the click.
  await page.mouse.down({ button: "right" });
  await page.mouse.up({ button: "right" });
  await new Promise((r) => setTimeout(r, 500));
  const centred = await shoot("centred");
  await assertSameFrame(path.join(work, "native-centred.png"), centred, "after the right button");
  // The input so far, saved by the page's button, replays natively to the same picture.
  const saved = await page.evaluate(async () => {
    const before = window.toolkit.files.size;
    document.getElementById("input").click();
    while (window.toolkit.files.size === before) await new Promise((r) => setTimeout(r, 50));
    return (await fetch([...window.toolkit.files.values()].pop().href)).text();
  });
  assert.match(saved, /\n[0-9.]+ mouse press right\n[0-9.]+ mouse release right\n/, saved);
  const replay = path.join(work, "page-input.txt");
  fs.writeFileSync(replay, saved);
  // Between the capturing click's move and the right button: the arrow where the click put it.
  const timeOf = (what) => Number(saved.split("\n").find((l) => l.endsWith(what)).split(" ")[0]);
  const moved = timeOf(" mouse move 40 30"), pressed = timeOf(" mouse press right");
  const last = Number(saved.trim().split("\n").pop().split(" ")[0]);
  native("mousedemo", ["--headless", "--script", replay, "--max-time", String(last + 0.5),
                       "--screenshot", `${(moved + pressed) / 2}:native-replay-moved.png`,
                       "--screenshot", "exit:native-replay.png"], 124);
  await assertSameFrame(path.join(work, "native-replay-moved.png"), movedShot, "the page's move replayed");
  await assertSameFrame(path.join(work, "native-replay.png"), centred, "the page's input replayed");
  await page.keyboard.press("Space");
  const status = await Promise.race([done, new Promise((r) => setTimeout(() => r("still running"), 20000))]);
  assert.equal(status, 0, "the key did not end mousedemo");
});

test("a plain MOD dropped on the page is packed and played by TUNEPLAY", async () => {
  native("modpack", ["--unpack", "--keep", path.join(assets, "demo.cmod"), path.join(work, "demo.mod")]);
  const mod = fs.readFileSync(path.join(work, "demo.mod")).toString("base64");
  const started = await page.evaluate(async (b64) => {
    const bytes = Uint8Array.from(atob(b64), (c) => c.charCodeAt(0));
    const transfer = new DataTransfer();
    transfer.items.add(new File([bytes], "song.mod"));
    document.dispatchEvent(new DragEvent("drop", { dataTransfer: transfer, bubbles: true, cancelable: true }));
    const t0 = performance.now();
    while (!(window.toolkit.running?.name === "tuneplay" && window.toolkit.sound.fed)) {
      if (performance.now() - t0 > 30000) return { playing: false, console: document.getElementById("console").textContent };
      await new Promise((r) => setTimeout(r, 100));
    }
    return { playing: true, console: document.getElementById("console").textContent };
  }, mod);
  assert.ok(started.playing, `TUNEPLAY did not start on the dropped MOD: ${started.console}`);
  await new Promise((r) => setTimeout(r, 1500));
  const heard = await page.evaluate(async () => {
    const peak = window.toolkit.sound.peak;
    const text = document.getElementById("console").textContent;
    await window.toolkit.stop();
    return { peak, text };
  });
  assert.match(heard.text, /Soundcard at: 240h/, "TUNEPLAY found the card and plays");
  assert.ok(heard.peak > 0.01, `no sound from the dropped module (peak ${heard.peak})`);
});

// A dropped file larger than a module can be is refused from its size alone, before it is read
// (a file of gigabytes cannot be read whole): files on disk, sparse, given to the page through a
// file input and dropped as a user would drop them.
test("a dropped file larger than a module can be is refused at once", async () => {
  const largestMod = 1084 + 64 * 8 * 256 + 31 * 65534;
  const largestCmod = 4 + 2 + Math.ceil((largestMod * 14 + 16) / 8);
  const cases = [
    { name: "huge.mod", size: 1.5 * 2 ** 30,
      status: `huge.mod: ${1.5 * 2 ** 30} bytes, larger than a MOD can be (${largestMod} bytes)` },
    { name: "big.mod", size: largestMod + 1,
      status: `big.mod: ${largestMod + 1} bytes, larger than a MOD can be (${largestMod} bytes)` },
    { name: "big.cmod", size: largestCmod + 1,
      status: `big.cmod: ${largestCmod + 1} bytes, larger than a compressed module can be (${largestCmod} bytes)` },
  ];
  for (const c of cases) {
    const file = path.join(work, c.name);
    fs.closeSync(fs.openSync(file, "w"));
    fs.truncateSync(file, c.size);
    const input = await page.evaluateHandle(() => {
      const element = document.createElement("input");
      element.type = "file";
      element.hidden = true;
      document.body.appendChild(element);
      return element;
    });
    await input.uploadFile(file);
    const seen = await page.evaluate(async (element) => {
      const transfer = new DataTransfer();
      transfer.items.add(element.files[0]);
      element.remove();
      document.dispatchEvent(new DragEvent("drop", { dataTransfer: transfer, bubbles: true, cancelable: true }));
      await new Promise((r) => setTimeout(r, 200));
      return { size: transfer.files[0].size, status: document.getElementById("status").textContent,
               running: window.toolkit.running?.name ?? null };
    }, input);
    assert.equal(seen.size, c.size, `${c.name}: the page sees the file's size`);
    assert.equal(seen.status, c.status, c.name);
    assert.equal(seen.running, null, `${c.name}: nothing runs`);
    fs.rmSync(file);
  }
});
