// What the page costs: processor time per real second of the browser's processes in headless
// Chromium (their own accounting in /proc, every thread of every process) sitting idle, running
// scroll640 and running TUNEPLAY on the demo; where the page's main thread spends it (a
// sampling profile: the program's WebAssembly, drawing, sound, the rest); how long after
// navigation scroll640's first frame shows; and what one program's page downloads. A
// measurement to report, not a test. Prints one JSON object.
//   node bench/web_cost.mjs [PAGE_DIR [SECONDS]]   (default build-web/page, 20 s; npm packages
//                                        from tests/web, installed by setup.sh --web)
//   FIRST_FRAME_RUNS=N: navigations timed, the median reported (default 7)
import http from "node:http";
import fs from "node:fs";
import path from "node:path";
import zlib from "node:zlib";
import { createRequire } from "node:module";

const root = path.resolve(process.argv[2] ?? "build-web/page");
const seconds = Number(process.argv[3] ?? 20);
if (!(seconds > 0)) throw new Error(`SECONDS must be a positive number, not '${process.argv[3]}'`);
const firstFrameRuns = Number(process.env.FIRST_FRAME_RUNS ?? 7);
for (const need of ["index.html", "page.js", "modex.js", "modex.wasm"]) {
  if (!fs.existsSync(path.join(root, need))) throw new Error(`${path.join(root, need)} is missing (scripts/build.sh web)`);
}
const require = createRequire(path.resolve("tests/web/package.json"));
const puppeteer = (await import(require.resolve("puppeteer-core"))).default;
const TYPES = { ".html": "text/html", ".js": "text/javascript", ".css": "text/css", ".wasm": "application/wasm" };
const server = http.createServer((q, r) => {
  const file = path.join(root, q.url === "/" ? "index.html" : decodeURIComponent(q.url.split("?")[0]));
  if (!file.startsWith(root + path.sep) || !fs.existsSync(file)) return r.writeHead(404).end();
  r.writeHead(200, { "Content-Type": TYPES[path.extname(file)] ?? "application/octet-stream" });
  r.end(fs.readFileSync(file));
});
await new Promise((r) => server.listen(0, "127.0.0.1", r));
const url = `http://127.0.0.1:${server.address().port}/`;
const launch = () => puppeteer.launch({
  executablePath: "/usr/bin/chromium", headless: true,
  args: ["--no-sandbox", "--autoplay-policy=no-user-gesture-required", "--mute-audio"],
});
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const result = {};

// What one program's page downloads: the page's files and the module the program is in.
{
  const files = ["index.html", "page.css", "sound_queue.js", "sound_worklet.js", "page_keys.js", "programs.js", "page.js",
                 "modex.js", "modex.wasm"];
  const sizes = files.map((f) => {
    const bytes = fs.readFileSync(path.join(root, f));
    return { file: f, raw: bytes.length, gzip: zlib.gzipSync(bytes, { level: 9 }).length };
  });
  result.download = { files: sizes, raw: sizes.reduce((a, s) => a + s.raw, 0), gzip: sizes.reduce((a, s) => a + s.gzip, 0) };
}

// Processor time of every thread of the browser's processes, by process kind and thread name.
const TICK = 100; // USER_HZ, the kernel's unit for /proc/*/stat
function descendants(pid) {
  const children = new Map();
  for (const p of fs.readdirSync("/proc")) {
    if (!/^\d+$/.test(p)) continue;
    try {
      const stat = fs.readFileSync(`/proc/${p}/stat`, "utf8");
      const ppid = Number(stat.slice(stat.lastIndexOf(")") + 2).split(" ")[1]);
      if (!children.has(ppid)) children.set(ppid, []);
      children.get(ppid).push(Number(p));
    } catch { /* gone */ }
  }
  const out = [pid];
  for (let i = 0; i < out.length; i++) out.push(...(children.get(out[i]) ?? []));
  return out;
}
function kindOf(pid) {
  let cmd = "";
  try { cmd = fs.readFileSync(`/proc/${pid}/cmdline`, "utf8"); } catch { return "gone"; }
  const type = /--type=([\w-]+)/.exec(cmd)?.[1];
  if (!type) return "browser";
  if (type === "utility") return /audio/i.test(cmd) ? "audio service" : "utility";
  return type; // renderer, gpu-process, zygote
}
function threads(browserPid) {
  const out = new Map();
  for (const pid of descendants(browserPid)) {
    const kind = kindOf(pid);
    let tids = [];
    try { tids = fs.readdirSync(`/proc/${pid}/task`); } catch { continue; }
    for (const tid of tids) {
      try {
        const stat = fs.readFileSync(`/proc/${pid}/task/${tid}/stat`, "utf8");
        const name = stat.slice(stat.indexOf("(") + 1, stat.lastIndexOf(")"));
        const f = stat.slice(stat.lastIndexOf(")") + 2).split(" ");
        out.set(`${pid}/${tid}`, { kind, name, ticks: Number(f[11]) + Number(f[12]) });
      } catch { /* gone */ }
    }
  }
  return out;
}
// Share of one core over `ms`, in total, by process kind and by the busiest threads.
async function cost(browserPid, ms) {
  const before = threads(browserPid);
  const start = performance.now();
  await sleep(ms);
  const after = threads(browserPid);
  const wall = (performance.now() - start) / 1000;
  const byKind = {}, byThread = {};
  let total = 0;
  for (const [id, t] of after) {
    const used = (t.ticks - (before.get(id)?.ticks ?? 0)) / TICK;
    if (used <= 0) continue;
    total += used;
    byKind[t.kind] = (byKind[t.kind] ?? 0) + used;
    const key = `${t.kind}: ${t.name}`;
    byThread[key] = (byThread[key] ?? 0) + used;
  }
  const pct = (s) => Number(((100 * s) / wall).toFixed(2));
  return {
    wallS: Number(wall.toFixed(2)), percent: pct(total),
    byKind: Object.fromEntries(Object.entries(byKind).sort((a, b) => b[1] - a[1]).map(([k, v]) => [k, pct(v)])),
    threads: Object.fromEntries(Object.entries(byThread).sort((a, b) => b[1] - a[1]).slice(0, 8).map(([k, v]) => [k, pct(v)])),
  };
}

// The page's main thread by a sampling profile: self time of each sample's function, put in
// the program (the module's WebAssembly: the program and the machine), drawing (the page's
// copy of each frame and the canvas), sound (handing blocks to the worklet) or the rest.
const DRAWING = new Set(["show", "draw", "showFrame", "page_show_frame", "_page_show_frame", "putImageData", "drawImage"]);
const SOUND = new Set(["queue", "queueSound", "page_queue_sound", "_page_queue_sound", "queuedMs", "soundQueuedMs",
                       "page_sound_queued_ms", "_page_sound_queued_ms", "clock", "playedBy", "postMessage", "heard"]);
function split(profile) {
  const nodes = new Map(profile.nodes.map((n) => [n.id, n]));
  const parts = { program: 0, drawing: 0, sound: 0, "module's script": 0, "page script": 0, "garbage collection": 0,
                  "browser (not script)": 0, idle: 0 };
  const self = new Map();
  const deltas = profile.timeDeltas;
  for (let i = 0; i < profile.samples.length; i++) {
    const f = nodes.get(profile.samples[i]).callFrame;
    const dt = deltas[i + 1] ?? 0;
    let part = "page script";
    if (f.url.endsWith(".wasm") || f.url.startsWith("wasm://")) part = "program";
    else if (DRAWING.has(f.functionName)) part = "drawing";
    else if (SOUND.has(f.functionName)) part = "sound";
    else if (f.functionName === "(garbage collector)") part = "garbage collection";
    else if (f.functionName === "(program)") part = "browser (not script)";
    else if (f.functionName === "(idle)") part = "idle";
    // The module's own script: the exceptions' invoke_* calls out of and back into the
    // WebAssembly, Asyncify's sleeps and the C library's calls to the page.
    else if (/\/modex(_lock)?\.js$/.test(f.url)) part = "module's script";
    parts[part] += dt;
    if (part !== "idle") {
      const name = `${f.functionName || "(anonymous)"} ${f.url.split("/").pop()}`;
      self.set(name, (self.get(name) ?? 0) + dt);
    }
  }
  const busy = Object.entries(parts).filter(([k]) => k !== "idle").reduce((a, [, v]) => a + v, 0);
  const span = profile.endTime - profile.startTime;
  const share = (v) => Number(((100 * v) / span).toFixed(2));
  return Object.fromEntries(Object.entries(parts).map(([k, v]) => [k, share(v)])
    .concat([["busy", share(busy)],
             ["top", Object.fromEntries([...self].sort((a, b) => b[1] - a[1]).slice(0, 10).map(([k, v]) => [k, share(v)]))]]));
}

{
  const browser = await launch();
  const page = await browser.newPage();
  await page.goto(url, { waitUntil: "load" });
  await page.evaluate(() => window.toolkit.soundReady);
  const pid = browser.process().pid;
  await sleep(2000);
  result.idle = await cost(pid, seconds * 1000);
  const cdp = await page.target().createCDPSession();
  await cdp.send("Profiler.enable");
  await cdp.send("Profiler.setSamplingInterval", { interval: 500 });
  await cdp.send("Performance.enable");
  for (const [name, args] of [["scroll640", []], ["tuneplay", ["DEMO.CMOD"]]]) {
    await page.evaluate((name, args) => { window.toolkit.run(name, args); }, name, args);
    await sleep(2000);
    const drawn = () => page.evaluate(() => window.toolkit.screen.framesDrawn ?? window.toolkit.screen.framesShown);
    const drawnBefore = await drawn();
    const r = await cost(pid, seconds * 1000);
    r.framesPerS = Number((((await drawn()) - drawnBefore) / r.wallS).toFixed(1));
    r.underruns = await page.evaluate(() => window.toolkit.sound?.underruns ?? null);
    // The profile after the processor time: the profiler has costs of its own.
    const metric = async () => Object.fromEntries((await cdp.send("Performance.getMetrics")).metrics.map((m) => [m.name, m.value]));
    const m0 = await metric();
    await cdp.send("Profiler.start");
    await sleep(5000);
    const { profile } = await cdp.send("Profiler.stop");
    const m1 = await metric();
    r.mainThread = split(profile);
    const per = (k) => Number(((100 * (m1[k] - m0[k])) / (m1.Timestamp - m0.Timestamp)).toFixed(2));
    r.mainThreadTasks = { task: per("TaskDuration"), script: per("ScriptDuration"), layout: per("LayoutDuration"),
                          style: per("RecalcStyleDuration") };
    await page.evaluate(() => window.toolkit.stop());
    result[name] = r;
  }
  await browser.close();
}

// The first frame: scroll640 started as soon as the page's script has run, in a fresh
// browser each time (nothing cached, nothing compiled before); the time is the page's clock,
// which starts at navigation.
{
  const times = [];
  for (let i = 0; i < firstFrameRuns; i++) {
    const browser = await launch();
    const page = await browser.newPage();
    await page.setCacheEnabled(false);
    await page.evaluateOnNewDocument(() => {
      window.__firstFrame = new Promise((resolve) => {
        document.addEventListener("DOMContentLoaded", () => {
          const t = window.toolkit;
          const show = t.screen.show.bind(t.screen);
          const draw = t.screen.draw.bind(t.screen);
          let shown = null;
          t.screen.show = (...a) => { if (shown === null) shown = performance.now(); return show(...a); };
          t.screen.draw = () => { draw(); if (shown !== null) resolve({ shown, drawn: performance.now() }); };
          t.run("scroll640", []);
        });
      });
    });
    await page.goto(url, { waitUntil: "domcontentloaded" });
    times.push(await page.evaluate(() => window.__firstFrame));
    await browser.close();
  }
  const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
  const drawn = times.map((t) => t.drawn);
  result.firstFrame = { runs: times.length, medianMs: Number(median(drawn).toFixed(1)),
                        minMs: Number(Math.min(...drawn).toFixed(1)), maxMs: Number(Math.max(...drawn).toFixed(1)),
                        medianHandedOverMs: Number(median(times.map((t) => t.shown)).toFixed(1)) };
}

server.close();
console.log(JSON.stringify(result, null, 1));
